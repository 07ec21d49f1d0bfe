#include "platform/DocumentWork.h"

#include <QString>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/TextBounds.h"
#include "platform/ThreadFanOut.h"

namespace document_work {

namespace {

// What the layout costs, in characters of ordinary text, as measured with Qt 6.4 and the Noto CJK
// fonts: a paragraph about as much as 14 characters more than its items, an item Qt shapes on its own
// as 6.
constexpr double ParagraphWork = 14;
constexpr double ItemWork = 6;
// A picture is decoded before the layout, at the size it is shown, and given that size in its format
// (viewer/DocumentPictures.h): the layout takes it as a few characters. Its decoding is bounded by
// its file's pixels and timed by the judge.
constexpr double PictureWork = 100;
// For each line of a word longer than a line, Qt goes over the rest of the word: each character it
// passes costs a 25th of one laid out, each item it passes two. Counted for lines of 40 characters (a
// narrow window, or wide letters): in the window's own width a line holds two to four times as many.
constexpr double PassedCharacterWork = 0.04;
constexpr double PassedItemWork = 1.9;
constexpr int LineCharacters = 40;
// Each level of tables lays out its cells twice: once for the widths of its columns, once in them.
constexpr double TableFactor = 2;
// Beyond the characters of a step Qt lays out on to the end of a stretch 2,000 pixels high: at most
// a hundred paragraphs of a line, or as many characters as fill a hundred lines, and the paragraph or
// table that ends it.
constexpr int SlackUnits = 100;
constexpr int SlackCharacters = 20000;
// Qt's itemiser cuts an item this long.
constexpr int MaxItem = 4096;

std::u16string_view utf16(QStringView s) { return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())}; }

// The character at i, and i moved to its last unit.
char32_t codePoint(QStringView s, qsizetype& i) {
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        ++i;
        return QChar::surrogateToUcs4(c, s[i].unicode());
    }
    return c;
}

bool isMark(char32_t u) {
    const QChar::Category c = QChar::category(u);
    return c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing;
}

bool isExplicitDirection(QChar::Direction d) {
    return d == QChar::DirLRE || d == QChar::DirLRO || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirPDF ||
           d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI || d == QChar::DirPDI;
}

// Where Qt starts a new item in the text (besides where the format changes), appended to starts:
// where the script changes as Qt's itemiser assigns it, around tabs, pictures and line breaks, and
// where the writing direction changes.
void itemStarts(QStringView s, std::vector<int>& starts) {
    QChar::Script script = QChar::Script_Common;
    bool rightToLeft = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int at = static_cast<int>(i);
        const char32_t u = codePoint(s, i);
        if (u == u'\t' || u == 0xFFFC || u == 0x2028) {
            starts.push_back(at);
            starts.push_back(at + 1);
        }
        const QChar::Direction d = QChar::direction(u);
        rightToLeft = rightToLeft || d == QChar::DirR || d == QChar::DirAL || isExplicitDirection(d);
        // Characters common to all scripts, and combining marks, take the script of the text before.
        const QChar::Script next = QChar::script(u);
        if (next == script || next <= QChar::Script_Common) continue;
        if (script <= QChar::Script_Common) {
            script = next;
            continue;
        }
        if (isMark(u)) continue;
        starts.push_back(at);
        script = next;
    }
    if (!rightToLeft) return;
    // Levels of embedding, roughly: a change between letters of the two directions, and numbers
    // after right-to-left letters, starts an item, and so does every explicit mark of direction.
    int last = -1, strong = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int at = static_cast<int>(i);
        const char32_t u = codePoint(s, i);
        const QChar::Direction d = QChar::direction(u);
        if (isExplicitDirection(d)) {
            starts.push_back(at);
            starts.push_back(static_cast<int>(i) + 1);
            continue;
        }
        const int kind = d == QChar::DirR || d == QChar::DirAL ? 1
                         : d == QChar::DirL                     ? 0
                         : d == QChar::DirEN || d == QChar::DirAN ? (strong == 1 ? 2 : 0)
                                                                : -1;
        if (kind < 0) continue;
        if (last >= 0 && kind != last) starts.push_back(at);
        last = kind;
        if (kind < 2) strong = kind;
    }
}

struct TextWork {
    double work = 0;
    bool wordsWithin = true;
    double items = 1;
    int longestWord = 0;
};

// Where the items of a paragraph's text start after its first, in order, given where its format runs
// start (in starts, which takes the rest).
void itemsOf(QStringView s, std::vector<int>& starts) {
    const int n = static_cast<int>(s.size());
    itemStarts(s, starts);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    starts.erase(std::remove_if(starts.begin(), starts.end(), [n](int p) { return p <= 0 || p >= n; }), starts.end());
    // An item longer than the itemiser takes is cut.
    std::vector<int> cuts;
    int from = 0;
    for (size_t k = 0; k <= starts.size(); ++k) {
        const int to = k < starts.size() ? starts[k] : n;
        for (int p = from + MaxItem; p < to; p += MaxItem) cuts.push_back(p);
        from = to;
    }
    if (!cuts.empty()) {
        starts.insert(starts.end(), cuts.begin(), cuts.end());
        std::sort(starts.begin(), starts.end());
    }
}

// Qt's line breaker ends a word at a blank, a break allowed there or not; not at a blank that does not
// break (a no-break space).
bool endsWord(QChar c) { return c.isSpace() && c.decompositionTag() != QChar::NoBreak; }

// The work of one paragraph's text, given where its format runs start; its words and their pieces
// against the bounds.
TextWork paragraphWork(QStringView s, std::vector<int>& starts) {
    TextWork r;
    if (s.isEmpty()) return r;
    const int n = static_cast<int>(s.size());
    itemsOf(s, starts);
    r.items = static_cast<double>(starts.size() + 1);
    r.work = n + ItemWork * r.items;

    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, s.data(), s.size());
    qsizetype nextBreak = lines.toNextBoundary();
    size_t item = 0;
    int wordStart = -1;
    auto endWord = [&](int end) {
        if (wordStart < 0) return;
        const int length = end - wordStart;
        while (item < starts.size() && starts[item] <= wordStart) ++item;
        int pieces = 1;
        while (item < starts.size() && starts[item] < end) ++item, ++pieces;
        r.longestWord = std::max(r.longestWord, length);
        if (length > text_bounds::MaxWord || pieces > text_bounds::MaxWordPieces) r.wordsWithin = false;
        if (length > LineCharacters)
            r.work += static_cast<double>(length) / LineCharacters *
                      (length * PassedCharacterWork + pieces * PassedItemWork) / 2;
        wordStart = -1;
    };
    for (int i = 0; i < n; ++i) {
        if (i == nextBreak) {
            endWord(i);
            nextBreak = lines.toNextBoundary();
        }
        if (endsWord(s[i])) {
            endWord(i);
            continue;
        }
        if (wordStart < 0) wordStart = i;
    }
    endWord(n);
    return r;
}

class Walk {
public:
    Walk(const QTextDocument& doc, const std::vector<Paragraph>& paragraphs) : paragraphs_(paragraphs) {
        // What the root frame holds, each laid out at once: a paragraph, or a table or frame whole.
        struct Unit {
            int position, length;
            double work;
        };
        std::vector<Unit> units;
        QTextFrame* root = doc.rootFrame();
        for (auto it = root->begin(); !it.atEnd() && !over(); ++it) {
            if (QTextFrame* f = it.currentFrame())
                units.push_back({f->firstPosition(), f->lastPosition() - f->firstPosition() + 1, frame(f, tables(f))});
            else
                units.push_back({paragraph(it.currentBlock()).position, paragraph(it.currentBlock()).length, block(it.currentBlock(), 0)});
        }
        // A step from any unit on: the units of its characters, and on to the end of the stretch (at
        // most SlackUnits more, until they hold SlackCharacters).
        const size_t n = units.size();
        std::vector<double> work(n + 1, 0);
        std::vector<long long> length(n + 1, 0);
        for (size_t k = 0; k < n; ++k) {
            work[k + 1] = work[k] + units[k].work;
            length[k + 1] = length[k] + units[k].length;
        }
        size_t j = 0;
        for (size_t i = 0; i < n; ++i) {
            const long long end = static_cast<long long>(units[i].position) + text_bounds::StepCharacters;
            while (j < n && units[j].position <= end) ++j;
            const size_t filled = static_cast<size_t>(std::lower_bound(length.begin() + static_cast<long>(j), length.end(), length[j] + SlackCharacters) - length.begin());
            const size_t slackEnd = std::min({n, j + SlackUnits + 1, filled});
            shape_.step = std::max(shape_.step, work[slackEnd] - work[i]);
        }
        shape_.textWithin = shape_.textWithin && tally_.Within();
    }

    const Shape& shape() const { return shape_; }

private:
    bool over() const { return !shape_.textWithin || !tally_.Within() || shape_.work > text_bounds::MaxWork; }

    static int tables(QTextFrame* f) { return qobject_cast<QTextTable*>(f) ? 1 : 0; }

    // Past a bound the walk goes on through the frames only, to count the tables.
    double frame(QTextFrame* f, int tables) {
        shape_.tables = std::max(shape_.tables, tables);
        double work = 0;
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) work += frame(child, tables + Walk::tables(child));
            else if (!over()) work += block(it.currentBlock(), tables);
        }
        return work;
    }

    const Paragraph& paragraph(const QTextBlock& b) const { return paragraphs_[static_cast<size_t>(b.blockNumber())]; }

    double block(const QTextBlock& b, int tables) {
        const Paragraph& p = paragraph(b);
        if (!first_) tally_.EndParagraph();
        first_ = false;
        tally_.Append(p.tally, p.firstFormat >= 0 && p.firstFormat == format_);
        if (p.lastFormat >= 0) format_ = p.lastFormat;
        shape_.textWithin = shape_.textWithin && p.wordsWithin;
        const double work = p.work * std::pow(TableFactor, tables);
        shape_.work += work;
        return work;
    }

    const std::vector<Paragraph>& paragraphs_;
    Shape shape_;
    text_bounds::Tally tally_;
    bool first_ = true;
    int format_ = -1;  // of the text before
};

}  // namespace

std::vector<Paragraph> Paragraphs(const QTextDocument& doc) {
    const size_t n = static_cast<size_t>(doc.blockCount());
    std::vector<Paragraph> out(n);
    fan_out::Items items(n, 512);
    fan_out::OnThreads(fan_out::ThreadsFor(n, 4096, 8), [&] {
        std::vector<int> starts;
        size_t from, to;
        while (items.Next(from, to)) {
            QTextBlock b = doc.findBlockByNumber(static_cast<int>(from));
            for (size_t k = from; k < to && b.isValid(); ++k, b = b.next()) {
                Paragraph& p = out[k];
                p.position = b.position();
                p.length = b.length();
                const QString text = b.text();
                starts.clear();
                double pictures = 0;
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextFragment f = it.fragment();
                    const int at = f.position() - p.position;
                    starts.push_back(at);
                    if (f.charFormat().isImageFormat()) pictures += f.length();
                    const int format = f.charFormatIndex();
                    p.tally.Add(utf16(QStringView(text).mid(at, f.length())), format == p.lastFormat);
                    if (p.firstFormat < 0) p.firstFormat = format;
                    p.lastFormat = format;
                }
                const TextWork t = paragraphWork(text, starts);
                p.work = ParagraphWork + t.work + PictureWork * pictures;
                p.wordsWithin = t.wordsWithin;
                p.unlaid.characters = static_cast<double>(text.size());
                p.unlaid.items = t.items;
                p.unlaid.longestWord = t.longestWord;
            }
        }
    });
    return out;
}

Shape Measure(const QTextDocument& doc, const std::vector<Paragraph>& paragraphs) { return Walk(doc, paragraphs).shape(); }

Shape Measure(const QTextDocument& doc) { return Measure(doc, Paragraphs(doc)); }

bool WorkWithin(const Shape& s) { return s.work <= text_bounds::MaxWork && s.step <= text_bounds::MaxStepWork; }

bool Within(const Shape& s) { return s.textWithin && WorkWithin(s); }

bool TextWithin(const QString& text) {
    text_bounds::Tally tally;
    tally.Add(utf16(text));
    if (!tally.Within()) return false;
    std::vector<int> starts;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r' && text[i] != QChar(0x2029)) continue;
        starts.clear();
        if (!paragraphWork(QStringView(text).mid(from, i - from), starts).wordsWithin) return false;
        from = i + 1;
    }
    return true;
}

namespace {

// A paragraph's text, its items and words: a word ends at a blank, or where the line breaker may
// break; a blank is a word of its own, of nothing.
struct Words {
    QString s;
    int n;
    std::vector<int> starts;  // of its items after the first
    std::vector<int> wordStart, wordEnd;
    int longest = 0;

    explicit Words(const QTextBlock& block) : s(block.text()), n(static_cast<int>(s.size())), wordStart(n), wordEnd(n) {
        for (auto it = block.begin(); !it.atEnd(); ++it) starts.push_back(it.fragment().position() - block.position());
        itemsOf(s, starts);
        std::vector<char> breakBefore(static_cast<size_t>(n) + 1, 0);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, s);
        for (qsizetype b = breaks.toNextBoundary(); b > 0 && b <= n; b = breaks.toNextBoundary()) breakBefore[b] = 1;
        for (int i = 0; i < n; ++i)
            wordStart[i] = endsWord(s[i]) || i == 0 || breakBefore[i] || endsWord(s[i - 1]) ? i : wordStart[i - 1];
        for (int i = n - 1; i >= 0; --i) {
            wordEnd[i] = endsWord(s[i]) ? i : i + 1 == n || breakBefore[i + 1] || endsWord(s[i + 1]) ? i + 1 : wordEnd[i + 1];
            longest = std::max(longest, wordEnd[i] - wordStart[i]);
        }
    }
};

}  // namespace

Lines LaidOut(const QTextBlock& block) {
    const Words words(block);
    Lines w;
    w.characters = words.n;
    w.items = static_cast<double>(words.starts.size() + 1);
    w.longestWord = words.longest;
    const QString& s = words.s;
    const int n = words.n;
    const std::vector<int>& starts = words.starts;
    const std::vector<int>& wordStart = words.wordStart;
    const std::vector<int>& wordEnd = words.wordEnd;
    const QTextLayout* layout = block.layout();
    const int lines = layout ? layout->lineCount() : 0;
    w.lines = lines;
    if (lines == 0) return w;
    auto itemsBefore = [&](int p) { return static_cast<double>(std::lower_bound(starts.begin(), starts.end(), p) - starts.begin()); };
    auto itemsIn = [&](int from, int to) { return 1 + itemsBefore(to) - itemsBefore(from + 1); };
    for (int i = 0; i < lines; ++i) {
        const int from = std::clamp(layout->lineAt(i).textStart(), 0, n);
        const int next = i + 1 < lines ? std::clamp(layout->lineAt(i + 1).textStart(), from, n) : n;
        const int to = next < n ? wordEnd[next] : n;
        if (next < n && wordStart[next] < next) ++w.broken;
        w.passed += to - from;
        w.passedItems += itemsIn(from, to);
        // A line broken within a word takes longer the longer the word before that one is (as Qt
        // 6.4's line breaker does).
        if (from > 0 && from < n && wordStart[from] < from) {
            int before = wordStart[from] - 1;
            while (before >= 0 && endsWord(s[before])) --before;
            if (before >= 0) {
                w.passed += before + 1 - wordStart[before];
                w.passedItems += itemsIn(wordStart[before], before + 1);
            }
        }
    }
    return w;
}

}  // namespace document_work
