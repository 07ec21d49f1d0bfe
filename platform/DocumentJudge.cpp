#include "platform/DocumentJudge.h"

#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/DocumentPictures.h"
#include "platform/DocumentWork.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/HtmlBounds.h"
#include "platform/HtmlParts.h"
#include "platform/QtText.h"
#include "platform/RichTextFile.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

namespace document_judge {

namespace {

// What Qt 6.4 takes for its work, in seconds of an ordinary machine (eight cores at a low load, the
// Noto CJK fonts), as bench_document_viewer measures it against the count. Building a page: each byte
// of its HTML and each element; a rich text or plain text file, each byte.
constexpr double HtmlByteSeconds = 25e-9;
constexpr double HtmlElementSeconds = 12e-6;
constexpr double RichByteSeconds = 60e-9;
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

// A page is built a part at a time where it can be parted (platform/HtmlParts.h), each of about
// this much work, so a judgement given up stops soon.
constexpr double PartSeconds = 0.025;

// The layout is counted a piece at a time: this many characters of paragraphs, or a table whole.
constexpr int PieceCharacters = 2000;
// A table whose least work is more is counted off what it holds, not laid out here: its layout could
// not be left before its end.
constexpr double TableLaidOutSeconds = 0.05;
// Qt's browser lays out this much at once before its first screen, besides what fills the view.
constexpr int FirstStepCharacters = 1000;

std::mutex g_checkpointMutex;
std::function<void(double, bool)> g_checkpoint;

void checkpoint(double worked, bool reading) {
    std::function<void(double, bool)> c;
    {
        std::lock_guard lock(g_checkpointMutex);
        c = g_checkpoint;
    }
    if (c) c(worked, reading);
}

// A document that takes what it is asked for while it is built (a background, a style sheet of its
// head) as the judge's pictures and folder give it, and once handed on nothing more: every picture it
// shows is among its resources or in its formats.
class ViewedDocument : public QTextDocument {
public:
    ViewedDocument(document_pictures::Folder folder, document_pictures::Reads reads) : folder_(std::move(folder)), reads_(std::move(reads)) {}
    // A document for a part of the page, as this one is set up.
    std::unique_ptr<ViewedDocument> sibling() const {
        auto d = std::make_unique<ViewedDocument>(folder_, reads_);
        d->setUndoRedoEnabled(false);
        d->setPageSize(QSizeF(0, 0));
        d->setDefaultFont(defaultFont());
        d->setDefaultTextOption(defaultTextOption());
        d->setBaseUrl(baseUrl());
        d->judgedBy(pictures_);
        return d;
    }
    // Null once the judge is done: what the judge's thread would answer is gone with it.
    void judgedBy(document_pictures::Pictures* pictures) {
        pictures_ = pictures;
        if (!pictures) reads_ = {};
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? baseUrl().resolved(name) : name;
        if (type == QTextDocument::ImageResource) return pictures_ ? pictures_->Background(url) : document_pictures::MissingPicture();
        QByteArray bytes;
        if (!pictures_ || !folder_.Read(url, &bytes, reads_)) return QByteArray();
        return bytes;
    }

private:
    const document_pictures::Folder folder_;
    document_pictures::Reads reads_;
    document_pictures::Pictures* pictures_ = nullptr;
};

struct Outcome {
    Verdict verdict = Verdict::Waiting;
    Figures figures;
    std::vector<std::pair<int, double>> pieces;
    std::unique_ptr<QTextDocument> doc;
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

// The building of the page's bytes from start to end.
double buildWork(std::string_view html) { return HtmlByteSeconds * static_cast<double>(html.size()) + HtmlElementSeconds * elements(html); }

// Builds the page into doc a part at a time where it can be parted, each of about PartSeconds of
// work; false once built says to stop.
bool buildPage(ViewedDocument* doc, const std::string& html, const html_bounds::Shape& shape, const std::function<bool(double)>& built) {
    html_parts::Build how;
    how.longEnough = [](std::string_view part) { return buildWork(part) >= PartSeconds; };
    how.partDocument = [doc] { return doc->sibling(); };
    how.built = [&](std::string_view part) { return built(buildWork(part)); };
    return html_parts::BuildPage(doc, html, shape, how);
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
    QVariant loadResource(int type, const QUrl&) override {
        return type == QTextDocument::ImageResource ? QVariant(document_pictures::MissingPicture()) : QVariant(QByteArray());
    }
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
double unlaidFrameWork(QTextFrame* frame, int tables, double width, double em) {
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
            w += unlaidFrameWork(child, tables + (qobject_cast<QTextTable*>(child) ? 1 : 0), widthAt(child->firstPosition()), em);
        else
            w += unlaidWork(document_work::Unlaid(it.currentBlock()), tables, widthAt(it.currentBlock().position()) / em);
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

struct Judgement::State {
    Request request;
    QThread* waiting = nullptr;  // the thread the document goes to
    std::atomic<bool> abandoned{false};

    std::mutex mutex;  // guards what follows
    Verdict verdict = Verdict::Waiting;
    Figures figures;
    std::vector<std::pair<int, double>> pieces;  // where each piece of the layout starts, and the work to its end
    std::unique_ptr<QTextDocument> doc;
    QObject* notifier = nullptr;
    std::function<void()> done;

    // Under the registry's mutex.
    bool reading = false;  // in a read of the system
    bool left = false;     // left in it as the application ended: it never goes on

    double worked = 0;  // on the thread

    // Under the mutex: given up, the thread stops at its next check.
    void abandon(Verdict why) {
        if (verdict == Verdict::Waiting) verdict = why;
        abandoned = true;
    }

    Outcome judge();
};

namespace {

class JudgeThread : public QThread {
public:
    explicit JudgeThread(std::shared_ptr<Judgement::State> s) : state(std::move(s)) {}
    std::shared_ptr<Judgement::State> state;

protected:
    void run() override;
};

// The judgements whose threads have not ended, and the threads not yet deleted.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::shared_ptr<Judgement::State>> g_running;
std::vector<JudgeThread*> g_threads;
bool g_postRoutine = false;

// Deletes the threads that have ended; one left in a read is never deleted.
void reap() {
    std::vector<JudgeThread*> ended;
    {
        std::lock_guard lock(g_mutex);
        auto keep = std::partition(g_threads.begin(), g_threads.end(), [](JudgeThread* t) {
            return std::find(g_running.begin(), g_running.end(), t->state) != g_running.end();
        });
        ended.assign(keep, g_threads.end());
        g_threads.erase(keep, g_threads.end());
    }
    for (JudgeThread* t : ended) {
        t->wait();
        delete t;
    }
}

// Around a read of the system on a judge's thread.
void markReading(Judgement::State& s, bool on) {
    std::unique_lock lock(g_mutex);
    s.reading = on;
    g_changed.notify_all();
    if (on) {
        lock.unlock();
        checkpoint(s.worked, true);
        return;
    }
    // The application has ended meanwhile: what the thread would go on with is gone.
    if (s.left) {
        lock.unlock();
        for (;;) ::pause();
    }
}

void JudgeThread::run() {
    Judgement::State& s = *state;
    Outcome o = s.judge();
    checkpoint(s.worked, false);
    {
        std::lock_guard lock(s.mutex);
        s.figures = o.figures;
        s.pieces = std::move(o.pieces);
        if (!s.abandoned && s.verdict == Verdict::Waiting) {
            s.verdict = o.verdict;
            if (o.verdict == Verdict::Shown) {
                o.doc->moveToThread(s.waiting);
                s.doc = std::move(o.doc);
            }
            if (s.notifier && s.done) QMetaObject::invokeMethod(s.notifier, s.done, Qt::QueuedConnection);
        }
    }
    // A document not handed on is deleted here, on its own thread.
    o.doc.reset();
    std::lock_guard lock(g_mutex);
    g_running.erase(std::find(g_running.begin(), g_running.end(), state));
    g_changed.notify_all();
}

}  // namespace

Outcome Judgement::State::judge() {
    const Request& r = request;
    Outcome o;
    Figures& fig = o.figures;
    const document_pictures::Reads reads{[this] {
                                             checkpoint(worked, false);
                                             return abandoned.load();
                                         },
                                         [this](bool on) { markReading(*this, on); }};
    auto stopped = [&] { return reads.stop(); };
    auto refused = [&](Verdict v) {
        o.verdict = v;
        return std::move(o);
    };
    auto cancelled = [&] { return refused(Verdict::Cancelled); };
    // Over the first screen's time: the pictures named when they are most of it.
    auto slow = [&] { return refused(fig.pictures * 2 > fig.firstScreen ? Verdict::TooManyPictures : Verdict::TooSlow); };

    std::string bytes;
    if (stopped()) return cancelled();
    reads.reading(true);
    const file_write::ReadStatus status = file_write::readRegularFile(r.path, text_bounds::MaxBytes, &bytes);
    reads.reading(false);
    if (status != file_write::ReadStatus::Read)
        return refused(status == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);

    const document_pictures::Folder folder{r.root};
    const qreal ratio = r.pixelRatio > 0 ? r.pixelRatio : 1;
    document_pictures::Pictures pictures(folder, r.view, ratio, reads);
    auto owned = std::make_unique<ViewedDocument>(folder, reads);
    ViewedDocument* doc = owned.get();
    o.doc = std::move(owned);
    doc->setUndoRedoEnabled(false);
    // No layout while it is built.
    doc->setPageSize(QSizeF(0, 0));
    doc->setDefaultFont(r.font);
    doc->setDefaultTextOption(r.option);
    doc->setBaseUrl(QUrl::fromLocalFile(QFileInfo(qs(r.path)).absolutePath() + "/"));
    doc->judgedBy(&pictures);
    std::string utf8;
    html_bounds::Shape shape;
    auto builtPart = [&](double work) {
        worked += work;
        return !stopped();
    };
    if (r.kind == Kind::Html) {
        // Documents are written in GBK by older tools and in UTF-8 by newer ones.
        utf8 = text::toUtf8Guess(bytes);
        bytes = std::string();
        // A first look at the bytes refuses what would keep the parser itself busy.
        shape = html_bounds::Measure(utf8);
        if (!html_bounds::HtmlWithinBounds(shape)) return refused(Verdict::TooDeep);
        if (shape.paragraph > text_bounds::MaxParagraph) return refused(Verdict::TooLarge);
        fig.build = buildWork(utf8);
        fig.firstScreen = fig.build;
        if (fig.build > FirstScreenSeconds) return refused(Verdict::TooSlow);
        if (stopped()) return cancelled();
        if (!buildPage(doc, utf8, shape, builtPart)) return cancelled();
        const document_work::Shape work = document_work::Measure(*doc, [&] { return !stopped(); });
        if (stopped()) return cancelled();
        if (!work.textWithin) return refused(Verdict::TooLarge);
        if (!document_work::WorkWithin(work)) return refused(work.tables > 0 ? Verdict::TooDeep : Verdict::TooLarge);
    } else {
        fig.build = RichByteSeconds * static_cast<double>(bytes.size());
        fig.firstScreen = fig.build;
        file_write::ReadStatus built;
        const double before = worked;
        auto going = [&](double done) {
            worked = before + fig.build * done;
            return !stopped();
        };
        if (!rich_text_file::LoadBytes(std::move(bytes), doc, &built, going)) {
            if (stopped()) return cancelled();
            return refused(built == file_write::ReadStatus::TooLarge ? Verdict::TooLarge : Verdict::Unreadable);
        }
        worked = before + fig.build;
        if (fig.build > FirstScreenSeconds) return refused(Verdict::TooSlow);
    }
    if (stopped()) return cancelled();

    // Every picture file counted before any is decoded, each decoded once.
    pictures.Collect(doc);
    if (!pictures.ReadSizes()) return cancelled();
    fig.pictureFiles = pictures.Files();
    fig.pictureBytes = pictures.DecodedBytes();
    fig.pictures = pictures.Work();
    fig.firstScreen += fig.pictures;
    if (pictures.Bytes() > document_pictures::MaxBytes || pictures.SourcePixels() > document_pictures::MaxSourcePixels)
        return refused(Verdict::TooManyPictures);
    if (fig.firstScreen > FirstScreenSeconds) return slow();
    if (!pictures.Decode()) return cancelled();
    fig.decoded = pictures.Decoded();
    worked += fig.pictures;
    if (pictures.HasBackgrounds()) {
        // Built again, now that its backgrounds are decoded: Qt keeps them in its formats.
        fig.build *= 2;
        fig.firstScreen += fig.build / 2;
        if (fig.firstScreen > FirstScreenSeconds) return slow();
        if (!buildPage(doc, utf8, shape, builtPart)) return cancelled();
        if (stopped()) return cancelled();
    }
    utf8 = std::string();
    pictures.Apply(doc);
    doc->judgedBy(nullptr);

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
        if (stopped()) return cancelled();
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
            return slow();
        }
        bool layOut = !firstScreen;
        std::vector<document_work::Lines> unlaid;
        if (frame) {
            layOut = least <= TableLaidOutSeconds;
        } else if (!layOut) {
            for (const auto& [b, t] : blocks) {
                unlaid.push_back(document_work::Unlaid(b));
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
            work = unlaidFrameWork(frame, qobject_cast<QTextTable*>(frame) ? 1 : 0, r.view.width(), em);
        } else {
            for (const document_work::Lines& l : unlaid) work += unlaidWork(l, 0, lineCharacters);
        }
        work = std::max(work, least);
        worked += work;
        fig.layout += work;
        fig.height += height;
        o.pieces.emplace_back(start, fig.layout);
        fig.longestStep = std::max(fig.longestStep, steps.with(start, work));
        steps.add(start, work);
        if (!firstScreen) {
            firstLayout += work;
            fig.firstScreen = before + firstLayout;
            // A table not laid out here ends it: the browser lays it out whole before it shows any.
            firstScreen = (fig.height >= r.view.height() && next >= FirstStepCharacters) || !layOut || it.atEnd();
            fig.longestStep = std::max(fig.longestStep, firstLayout);
        }
        if (fig.firstScreen > FirstScreenSeconds) return slow();
        if (fig.longestStep > StepSeconds) return refused(Verdict::TooSlow);
    }
    o.verdict = Verdict::Shown;
    return o;
}

Judgement::Judgement(Request request, std::function<void()> done) : state_(std::make_shared<State>()) {
    state_->request = std::move(request);
    state_->waiting = QThread::currentThread();
    notifier_ = new QObject;
    state_->notifier = notifier_;
    state_->done = std::move(done);
    reap();
    auto* thread = new JudgeThread(state_);
    {
        std::lock_guard lock(g_mutex);
        g_running.push_back(state_);
        g_threads.push_back(thread);
        // Threads still laying out when the application ends would use its fonts as they go.
        if (!g_postRoutine && QCoreApplication::instance()) {
            qAddPostRoutine([] { EndAll(); });
            g_postRoutine = true;
        }
    }
    thread->start();
}

Judgement::~Judgement() {
    {
        std::lock_guard lock(state_->mutex);
        state_->abandon(Verdict::Cancelled);
        state_->notifier = nullptr;
        state_->doc.reset();
    }
    delete notifier_;
}

Verdict Judgement::Poll() {
    std::lock_guard lock(state_->mutex);
    return state_->verdict;
}

void Judgement::Cancel() {
    std::lock_guard lock(state_->mutex);
    state_->abandon(Verdict::Cancelled);
}

Figures Judgement::figures() const {
    std::lock_guard lock(state_->mutex);
    return state_->figures;
}

double Judgement::WorkTo(int position) const {
    std::lock_guard lock(state_->mutex);
    const auto& pieces = state_->pieces;
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), std::make_pair(position, HUGE_VAL));
    return after == pieces.end() ? state_->figures.layout : after->second;
}

std::unique_ptr<QTextDocument> Judgement::TakeDocument() {
    std::lock_guard lock(state_->mutex);
    return std::move(state_->doc);
}

void WaitForAll() {
    {
        std::unique_lock lock(g_mutex);
        g_changed.wait(lock, [] { return std::all_of(g_running.begin(), g_running.end(), [](const auto& s) { return s->left; }); });
    }
    reap();
}

int EndAll() {
    std::unique_lock lock(g_mutex);
    for (const auto& s : g_running) {
        std::lock_guard stateLock(s->mutex);
        s->abandon(Verdict::Cancelled);
    }
    g_changed.wait(lock, [] { return std::all_of(g_running.begin(), g_running.end(), [](const auto& s) { return s->reading || s->left; }); });
    int left = 0;
    for (const auto& s : g_running)
        if (!s->left) {
            s->left = true;
            ++left;
        }
    lock.unlock();
    reap();
    return left;
}

void SetCheckpoint(std::function<void(double worked, bool reading)> c) {
    std::lock_guard lock(g_checkpointMutex);
    g_checkpoint = std::move(c);
}

std::string SlowText() {
    return strfmt("排版太慢：按本窗口的宽度，这份文档要过 %.1f 秒多才能显示第一屏，或者排版中有一步要让窗口停 %.1f 秒以上"
                  "（很大的表格、很窄的格子里不能断行的长串文字最费排版）",
                  FirstScreenSeconds, StepSeconds);
}

std::string PicturesText() {
    return strfmt("图片太多或太大：按显示的大小，全部图片不能超过 %lld MB，图片文件合计不能超过 %lld 亿像素，"
                  "解码也不能占去显示第一屏的 %.1f 秒中的大半",
                  document_pictures::MaxBytes >> 20, document_pictures::MaxSourcePixels / 100000000, FirstScreenSeconds);
}

}  // namespace document_judge
