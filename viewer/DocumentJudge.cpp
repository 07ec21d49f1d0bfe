#include "viewer/DocumentJudge.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/MissingPicture.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"
#include "viewer/DocumentPictures.h"
#include "viewer/HtmlBounds.h"

namespace document_judge {

namespace {

// What Qt 6.4 takes for its work, in seconds of an eight-core machine at a low load with the Noto CJK
// fonts, as bench_document_viewer measures it against the count. Building a page: each byte of its
// HTML and each element; a rich text or plain text file, each byte.
constexpr double HtmlByteSeconds = 25e-9;
constexpr double HtmlElementSeconds = 12e-6;
constexpr double RichByteSeconds = 60e-9;
// Qt's import of a page goes over each picture's paragraph so far: for each picture, each piece (a
// picture, a line break, a run of text) and each character before it there (html_bounds::Shape). A
// piece's price is that of paragraphs of a few thousand pieces, where the first screen's second is
// passed: 4,000 pictures in one paragraph took 2 s, 1,000 of them 0.08 s.
constexpr double PicturePieceSeconds = 0.25e-6;
constexpr double PictureCharacterSeconds = 25e-9;
// Finding a page's pictures: each name it gives looked for inside its folder, each file opened and its
// header read, and each byte that read took (a JPEG's comments and profiles before its picture are read
// whole, a comment as text: 31 MB of them took 0.4 s).
constexpr double PictureNameSeconds = 12e-6;
constexpr double PictureFileSeconds = 50e-6;
constexpr double HeaderByteSeconds = 12e-9;
// Laying out: each paragraph, character and item (text the itemiser shapes at once), each table cell,
// and each level of tables again as often (it lays its cells out for the widths of its columns, then
// in them); each line, each ended within a word again, and each character and item the line breaker
// goes over to end one.
constexpr double ParagraphSeconds = 2e-6;
constexpr double CharacterSeconds = 0.5e-6;
constexpr double ItemSeconds = 3.6e-6;
constexpr double CellSeconds = 30e-6;
constexpr double TableFactor = 2;
constexpr double LineSeconds = 2.5e-6;
constexpr double BrokenLineSeconds = 12e-6;
constexpr double PassedSeconds = 12e-9;
constexpr double PassedItemSeconds = 0.45e-6;

// The layout is counted a piece at a time: this many characters of paragraphs, or a table whole.
constexpr int PieceCharacters = 2000;
// A table whose least work is more is priced from what it holds, not laid out here: it would take the
// judge as long as the browser.
constexpr double TableLaidOutSeconds = 0.05;
// Qt's browser lays out this much at once before its first screen, besides what fills the view.
constexpr int FirstStepCharacters = 1000;

// A document that takes what it is asked for while it is built (a background, a style sheet of its
// head) from the page's folder, a background as the placeholder the pictures give it; once built, it
// has every picture it shows among its resources, and the pictures are no longer asked.
class ViewedDocument : public QTextDocument {
public:
    ViewedDocument(document_pictures::Folder folder, std::shared_ptr<document_pictures::Pictures> pictures)
        : folder_(std::move(folder)), pictures_(std::move(pictures)) {}
    void Built() { pictures_.reset(); }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? baseUrl().resolved(name) : name;
        if (type == QTextDocument::ImageResource)
            return pictures_ ? QVariant(pictures_->Background(url)) : QVariant(document_pictures::MissingPicture());
        QByteArray bytes;
        if (!folder_.Read(url, &bytes)) return QByteArray();
        return bytes;
    }

private:
    const document_pictures::Folder folder_;
    std::shared_ptr<document_pictures::Pictures> pictures_;
};

// The elements a page opens: its tags that start with a letter.
double elements(std::string_view html) {
    double n = 0;
    for (size_t i = html.find('<'); i != std::string_view::npos && i + 1 < html.size(); i = html.find('<', i + 1)) {
        const char c = html[i + 1];
        n += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return n;
}

// Calls fn(block, tables) for each paragraph of the frame, tables deep in tables.
template <typename Fn>
void eachBlock(QTextFrame* frame, int tables, Fn&& fn) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) eachBlock(child, tables + (qobject_cast<QTextTable*>(child) ? 1 : 0), fn);
        else fn(it.currentBlock(), tables);
    }
}

// The cells of the frame's tables, each weighed by how often its level is laid out.
double cells(QTextFrame* frame, int tables) {
    double n = 0;
    if (auto* table = qobject_cast<QTextTable*>(frame)) n += std::pow(TableFactor, tables) * table->rows() * table->columns();
    for (QTextFrame* child : frame->childFrames()) n += cells(child, tables + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    return n;
}

// A document a piece of the judged one is copied into and laid out, as the judged one would be: the
// pieces are laid out one by one, so none waits for a table before it; pictures have their sizes in
// their formats and none is loaded.
class Scratch : public QTextDocument {
public:
    explicit Scratch(const QTextDocument& from) {
        setUndoRedoEnabled(false);
        setDefaultFont(from.defaultFont());
        setDefaultTextOption(from.defaultTextOption());
        setDocumentMargin(from.documentMargin());
        setIndentWidth(from.indentWidth());
        setUseDesignMetrics(from.useDesignMetrics());
        rootFrame()->setFrameFormat(from.rootFrame()->frameFormat());
        setPageSize(QSizeF(0, 0));
    }
    // Lays out the judged document's text from start to end (its paragraphs but the last one's end, or
    // a table or frame whole) at width; its height.
    qreal layOut(const QTextDocument& from, int start, int end, qreal width) {
        setPageSize(QSizeF(0, 0));
        QTextCursor all(this);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        QTextCursor part(const_cast<QTextDocument*>(&from));
        part.setPosition(start);
        part.setPosition(end, QTextCursor::KeepAnchor);
        QTextCursor(this).insertFragment(part.selection());
        setPageSize(QSizeF(width, -1));
        return documentLayout()->documentSize().height();
    }

protected:
    QVariant loadResource(int type, const QUrl&) override { return missing_picture::Resource(type); }
};

// The work of one paragraph tables deep: the least before it is laid out, all of it after.
double leastWork(const QTextBlock& b, int tables) {
    return std::pow(TableFactor, tables) * (ParagraphSeconds + CharacterSeconds * b.length() + ItemSeconds);
}
double work(const document_work::Lines& l, int tables) {
    return std::pow(TableFactor, tables) * (ParagraphSeconds + CharacterSeconds * l.characters + ItemSeconds * l.items) +
           LineSeconds * l.lines + BrokenLineSeconds * l.broken + PassedSeconds * l.passed + PassedItemSeconds * l.passedItems;
}
double laidOutWork(const QTextBlock& b, int tables) { return work(document_work::LaidOut(b), tables); }
// A paragraph not laid out, in lines of lineCharacters characters as wide as an ideograph: each line
// goes over the longest word once more, and a word longer than a line breaks every line.
double unlaidWork(document_work::Lines l, int tables, double lineCharacters) {
    l.lines = std::max(1.0, std::ceil(l.characters / std::max(1.0, lineCharacters)));
    l.broken = l.longestWord > lineCharacters ? l.lines : 0;
    l.passed = l.characters + l.lines * l.longestWord;
    l.passedItems = l.items + l.lines;
    return work(l, tables);
}

// The work of a table or frame width wide, tables deep, counted off what it holds: its cells, and its
// paragraphs in lines as wide as the columns may be (a width the table gives a column, fixed or in
// per cent, and the rest shared by the others).
double unlaidFrameWork(QTextFrame* frame, int tables, double width, double em, const std::vector<document_work::Paragraph>& paragraphs) {
    auto* table = qobject_cast<QTextTable*>(frame);
    std::vector<double> columns;
    double w = 0;
    if (table) {
        w += CellSeconds * std::pow(TableFactor, tables) * table->rows() * table->columns();
        const QList<QTextLength> given = table->format().columnWidthConstraints();
        columns.assign(static_cast<size_t>(std::max(table->columns(), 1)), -1);
        double taken = 0;
        int shared = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const QTextLength l = i < static_cast<size_t>(given.size()) ? given[static_cast<qsizetype>(i)] : QTextLength();
            if (l.type() == QTextLength::FixedLength) columns[i] = l.rawValue();
            else if (l.type() == QTextLength::PercentageLength) columns[i] = width * l.rawValue() / 100;
            if (columns[i] >= 0) taken += columns[i];
            else ++shared;
        }
        for (double& c : columns)
            if (c < 0) c = std::max(width - taken, 0.0) / std::max(shared, 1);
    }
    auto widthAt = [&](int position) {
        if (!table) return width;
        const QTextTableCell cell = table->cellAt(position);
        double sum = 0;
        for (int c = cell.column(); c < cell.column() + cell.columnSpan() && c < static_cast<int>(columns.size()); ++c) sum += columns[static_cast<size_t>(c)];
        return std::max(sum, em);
    };
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame())
            w += unlaidFrameWork(child, tables + (qobject_cast<QTextTable*>(child) ? 1 : 0), widthAt(child->firstPosition()), em, paragraphs);
        else
            w += unlaidWork(paragraphs[static_cast<size_t>(it.currentBlock().blockNumber())].unlaid, tables,
                            widthAt(it.currentBlock().position()) / em);
    }
    return w;
}

// The steps of the browser's layout, piece by piece: the most work any stretch of StepCharacters takes,
// with the piece it ends in.
class Steps {
public:
    // The work of the step that ends in a piece starting at start (after every piece added) and taking work.
    double with(int start, double work) {
        while (!pieces_.empty() && pieces_.front().first < start - StepCharacters) {
            sum_ -= pieces_.front().second;
            pieces_.pop_front();
        }
        return std::max(sum_, 0.0) + work;
    }
    void add(int start, double work) {
        with(start, work);
        pieces_.emplace_back(start, work);
        sum_ += work;
    }

private:
    std::deque<std::pair<int, double>> pieces_;
    double sum_ = 0;
};

}  // namespace

Outcome Judge(const Request& r, QThread* thread) {
    Outcome o;
    Figures& fig = o.figures;
    auto refused = [&](Verdict v) {
        o.verdict = v;
        // Building comes before the first screen: a page refused unbuilt counts that much.
        fig.firstScreen = std::max(fig.firstScreen, fig.build);
        o.doc.reset();
        o.pictures.reset();
        return std::move(o);
    };

    std::string bytes;
    const file_write::ReadStatus status = file_write::readRegularFile(r.path, text_bounds::MaxBytes, &bytes);
    if (status != file_write::ReadStatus::Read)
        return refused(status == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);

    const document_pictures::Folder folder{r.root};
    auto pictures = std::make_shared<document_pictures::Pictures>(folder, r.view, r.pixelRatio);
    auto doc = std::make_unique<ViewedDocument>(folder, pictures);
    doc->setUndoRedoEnabled(false);
    // No layout while it is built.
    doc->setPageSize(QSizeF(0, 0));
    doc->setDefaultFont(r.font);
    doc->setDefaultTextOption(r.option);
    doc->setBaseUrl(QUrl::fromLocalFile(QFileInfo(qs(r.path)).absolutePath() + "/"));
    std::vector<document_work::Paragraph> paragraphs;
    if (r.kind == Kind::Html) {
        // Documents are written in GBK by older tools and in UTF-8 by newer ones.
        const std::string utf8 = text::toUtf8Guess(bytes);
        bytes = std::string();
        const html_bounds::Shape shape = html_bounds::Measure(utf8);
        if (!html_bounds::HtmlWithinBounds(shape)) return refused(Verdict::TooDeep);
        fig.build = HtmlByteSeconds * static_cast<double>(utf8.size()) + HtmlElementSeconds * elements(utf8) +
                    PicturePieceSeconds * shape.picturePieces + PictureCharacterSeconds * shape.pictureCharacters;
        if (fig.build > FirstScreenSeconds) return refused(Verdict::TooSlow);
        doc->setHtml(qs(utf8));
        paragraphs = document_work::Paragraphs(*doc);
        const document_work::Shape work = document_work::Measure(*doc, paragraphs);
        if (!work.textWithin) return refused(Verdict::TooLarge);
        if (!document_work::WorkWithin(work)) return refused(work.tables > 0 ? Verdict::TooDeep : Verdict::TooLarge);
    } else {
        fig.build = RichByteSeconds * static_cast<double>(bytes.size());
        if (fig.build > FirstScreenSeconds) return refused(Verdict::TooSlow);
        file_write::ReadStatus built;
        if (!rich_text_file::LoadBytes(std::move(bytes), doc.get(), &built, &paragraphs))
            return refused(built == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);
    }
    fig.firstScreen = fig.build;

    // Every picture file measured from its header before the first screen, none decoded yet (a text or
    // our RTF reader's document holds none); the reading stops once it would pass the first screen's time.
    if (r.kind == Kind::Html) {
        pictures->Collect(*doc);
        const double before = fig.firstScreen;
        auto counted = [&](int files, long long bytes) {
            fig.pictures = PictureNameSeconds * pictures->Names() + PictureFileSeconds * files + HeaderByteSeconds * static_cast<double>(bytes);
            fig.firstScreen = before + fig.pictures;
            return fig.firstScreen <= FirstScreenSeconds;
        };
        const bool read = counted(0, 0) && pictures->ReadSizes(counted);
        fig.pictureFiles = pictures->Files();
        if (!read) return refused(Verdict::TooSlow);
        fig.pictureBytes = pictures->DecodedBytes();
        if (!pictures->WithinBounds()) return refused(Verdict::TooManyPictures);
        pictures->Reserve(doc.get());
    }
    doc->Built();

    // The layout, piece by piece, as the browser will lay it out at this width: it lays out what its
    // first screen needs at once, then the rest a step at a time. Each piece is laid out on its own, in
    // a copy, a word longer than a line broken anywhere at once: what the browser's line breaker goes
    // over for it is counted. A table too large to lay out here at once, and past the first screen a
    // paragraph whose words fit well in a line, are counted without being laid out.
    QTextOption anywhere = r.option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    doc->setDefaultTextOption(anywhere);
    Scratch scratch(*doc);
    doc->setDefaultTextOption(r.option);
    const double em = QFontMetricsF(r.font).height();
    const double lineCharacters = std::max(1.0, r.view.width() / em);
    QTextFrame* root = doc->rootFrame();
    const double before = fig.firstScreen;
    bool firstScreen = false;
    double firstLayout = 0;
    Steps steps;
    for (QTextFrame::iterator it = root->begin(); !it.atEnd();) {
        // The root frame's next paragraphs, up to PieceCharacters of them, or its next table or frame,
        // which Qt lays out whole.
        QTextFrame* frame = it.currentFrame();
        std::vector<std::pair<QTextBlock, int>> blocks;
        double least = 0;
        int start, next;
        if (frame) {
            const int tables = qobject_cast<QTextTable*>(frame) ? 1 : 0;
            eachBlock(frame, tables, [&](const QTextBlock& b, int t) { blocks.emplace_back(b, t); });
            least += CellSeconds * cells(frame, tables);
            start = frame->firstPosition() - 1;
            next = frame->lastPosition() + 1;
            ++it;
        } else {
            start = it.currentBlock().position();
            for (int characters = 0; !it.atEnd() && !it.currentFrame() && characters < PieceCharacters; ++it) {
                blocks.emplace_back(it.currentBlock(), 0);
                characters += it.currentBlock().length();
            }
            next = blocks.back().first.position() + blocks.back().first.length();
        }
        for (const auto& [b, t] : blocks) least += leastWork(b, t);
        // Refused before it is laid out when even its least work would pass the time.
        if (steps.with(start, least) > StepSeconds) return refused(Verdict::TooSlow);
        if (!firstScreen && before + firstLayout + least > FirstScreenSeconds) {
            fig.firstScreen = before + firstLayout + least;
            return refused(Verdict::TooSlow);
        }
        bool layOut = !firstScreen;
        std::vector<document_work::Lines> unlaid;
        if (frame) {
            layOut = least <= TableLaidOutSeconds;
        } else if (!layOut) {
            for (const auto& [b, t] : blocks) {
                unlaid.push_back(paragraphs[static_cast<size_t>(b.blockNumber())].unlaid);
                layOut = layOut || unlaid.back().longestWord * 2 >= lineCharacters;
            }
        }
        double work = 0;
        qreal height = 0;
        if (layOut) {
            height = scratch.layOut(*doc, start, frame ? next : next - 1, r.view.width());
            QTextFrame* copied = scratch.rootFrame();
            eachBlock(copied, 0, [&](const QTextBlock& b, int t) { work += laidOutWork(b, t); });
            work += CellSeconds * cells(copied, 0);
        } else if (frame) {
            work = unlaidFrameWork(frame, qobject_cast<QTextTable*>(frame) ? 1 : 0, r.view.width(), em, paragraphs);
        } else {
            for (const document_work::Lines& l : unlaid) work += unlaidWork(l, 0, lineCharacters);
        }
        work = std::max(work, least);
        fig.layout += work;
        fig.height += height;
        fig.longestStep = std::max(fig.longestStep, steps.with(start, work));
        steps.add(start, work);
        if (!firstScreen) {
            firstLayout += work;
            fig.firstScreen = before + firstLayout;
            // A table not laid out here ends it: the browser lays it out whole before it shows any.
            firstScreen = (fig.height >= r.view.height() && next >= FirstStepCharacters) || !layOut || it.atEnd();
            fig.longestStep = std::max(fig.longestStep, firstLayout);
        }
        if (fig.firstScreen > FirstScreenSeconds || fig.longestStep > StepSeconds) return refused(Verdict::TooSlow);
    }
    o.verdict = Verdict::Shown;
    o.pictures = std::move(pictures);
    if (thread && thread != QThread::currentThread()) doc->moveToThread(thread);
    o.doc = std::move(doc);
    return o;
}

std::string SlowText() {
    return strfmt("排版太慢：按本窗口的宽度，这份文档要过 %.1f 秒多才能显示第一屏，或者排版中有一步要让窗口停 %.1f 秒以上"
                  "（很大的表格、很窄的格子里不能断行的长串文字最费排版）",
                  FirstScreenSeconds, StepSeconds);
}

std::string PicturesText() {
    return strfmt("图片太多或太大：按显示的大小，全部图片不能超过 %lld MB，图片文件合计不能超过 %lld 亿像素",
                  document_pictures::MaxBytes >> 20, document_pictures::MaxSourcePixels / 100000000);
}

}  // namespace document_judge
