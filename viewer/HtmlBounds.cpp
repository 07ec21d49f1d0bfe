#include "viewer/HtmlBounds.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace html_bounds {
namespace {

// The elements whose place in the tree the parser decides by rule; every other name nests where it
// stands (an unknown name too).
enum class Id { Other, P, Li, Td, Th, Tr, Table, Thead, Tbody, Tfoot, Caption, Dd, Dt, Dl, Body, Head, Img, Hr, Br, Meta };

struct Element {
    std::string tag;
    Id id = Id::Other;
    bool block = false;  // a block box: where a new <p> stops looking for the paragraph it ends
    bool exact = true;   // false: the parser may read the name otherwise (see nameOf)
    // Not shown, as everything in it but the tables and rows the parser makes for stray cells; such
    // an element is no block box.
    bool hidden = false;
    // A table's: how many tables the document holds it in, itself included, and its cells open now.
    int frames = 0;
    int openCells = 0;
};

// A tag's name as the parser reads it: lower case, numeric character references decoded. A name
// with other references or with characters beyond ASCII is marked inexact, as the parser's reading
// of it may differ; no element the parser knows has such a name.
std::pair<std::string, bool> nameOf(std::string_view raw) {
    std::string name;
    bool exact = true;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (static_cast<unsigned char>(c) >= 0x80) exact = false;
        if (c != '&') {
            name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            continue;
        }
        const size_t semi = raw.find(';', i);
        const std::string_view ref = raw.substr(i + 1, semi == std::string_view::npos ? 0 : semi - i - 1);
        const bool hex = ref.size() > 2 && ref[0] == '#' && (ref[1] == 'x' || ref[1] == 'X');
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        unsigned code = 0;
        bool numeric = ref.size() > 1 && ref[0] == '#' && digits.size() <= 6;
        for (char d : digits) {
            const int v = d >= '0' && d <= '9' ? d - '0' : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f' ? (d | 0x20) - 'a' + 10 : -1;
            if (v < 0) numeric = false;
            else code = code * (hex ? 16 : 10) + static_cast<unsigned>(v);
        }
        if (numeric && code > 0 && code < 0x80) {
            name += code >= 'A' && code <= 'Z' ? static_cast<char>(code - 'A' + 'a') : static_cast<char>(code);
            i = semi;
        } else {
            name += c;
            exact = false;
        }
    }
    return {name, exact};
}

Element elementOf(std::string_view raw) {
    auto [tag, exact] = nameOf(raw);
    static const std::pair<std::string_view, Id> ids[] = {
        {"p", Id::P},         {"li", Id::Li},       {"td", Id::Td},       {"th", Id::Th},     {"tr", Id::Tr},
        {"table", Id::Table}, {"thead", Id::Thead}, {"tbody", Id::Tbody}, {"tfoot", Id::Tfoot},
        {"caption", Id::Caption}, {"dd", Id::Dd},   {"dt", Id::Dt},       {"dl", Id::Dl},     {"body", Id::Body},
        {"qt", Id::Body},     {"head", Id::Head},   {"img", Id::Img},     {"hr", Id::Hr},     {"br", Id::Br},
        {"meta", Id::Meta}};
    static const std::string_view blocks[] = {"p",  "li", "td", "th", "dd",  "dt",  "dl",   "body", "qt",
                                              "h1", "h2", "h3", "h4", "h5",  "h6",  "div",  "ul",   "ol",
                                              "pre", "center", "blockquote", "caption"};
    static const std::string_view hidden[] = {"head", "title", "script", "style", "link"};
    Element e;
    for (const auto& [name, id] : ids)
        if (tag == name) e.id = id;
    e.block = std::find(std::begin(blocks), std::end(blocks), tag) != std::end(blocks);
    e.hidden = std::find(std::begin(hidden), std::end(hidden), tag) != std::end(hidden);
    e.tag = std::move(tag);
    e.exact = exact;
    return e;
}

// A picture costs the browser about as much as this many other elements, even one it cannot show;
// a step up the open elements, in search of a parent or of the element a closing tag ends, about a
// five-hundredth of one.
constexpr double PictureWork = 40;
constexpr double StepWork = 1.0 / 500;

// Elements without content: what follows goes to their parent.
bool isVoid(Id id) { return id == Id::Img || id == Id::Hr || id == Id::Br || id == Id::Meta; }

// Whether an element may stand inside a parent of that kind; if not, the parser moves it up until it may.
bool allowedIn(Id id, Id parent) {
    switch (id) {
        case Id::Dd: return parent == Id::Dt || parent == Id::Dl;
        case Id::Dt: return parent == Id::Dl;
        case Id::Tr: return parent == Id::Table || parent == Id::Thead || parent == Id::Tbody || parent == Id::Tfoot;
        case Id::Td:
        case Id::Th: return parent == Id::Tr;
        case Id::Thead:
        case Id::Tbody:
        case Id::Tfoot:
        case Id::Caption: return parent == Id::Table;
        case Id::Body: return parent != Id::Head;
        default: return true;
    }
}

// The length of the white space character at i, 0 when there is none: ASCII blanks and the Unicode
// separators, as the parser's QChar::isSpace sees them.
size_t spaceAt(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c == 0xC2 && i + 1 < s.size()) return s[i + 1] == '\x85' || s[i + 1] == '\xA0' ? 2 : 0;
    if (c < 0xE1 || c > 0xE3 || i + 2 >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + 1]), d = static_cast<unsigned char>(s[i + 2]);
    const bool space = (c == 0xE1 && b == 0x9A && d == 0x80) ||                                   // U+1680
                       (c == 0xE2 && b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) ||  // U+2000..
                       (c == 0xE2 && b == 0x81 && d == 0x9F) || (c == 0xE3 && b == 0x80 && d == 0x80);
    return space ? 3 : 0;
}

bool isParagraphSeparator(std::string_view s, size_t i) { return s.substr(i, 3) == "\xE2\x80\xA9"; }

class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    Shape run() {
        while (pos_ < s_.size() && !over()) {
            const size_t lt = s_.find('<', pos_);
            const size_t end = lt == std::string_view::npos ? s_.size() : lt;
            // Text outside tables costs the parser little: its layout is judged on the document.
            if (cursor_ > 0) shape_.work += weight() * static_cast<double>(end - pos_) / 16;
            text(end);
            if (lt == std::string_view::npos) break;
            pos_ = lt + 1;
            tag();
        }
        return shape_;
    }

private:
    bool over() const { return shape_.depth > MaxDepth || shape_.work > MaxWork; }
    double weight() const { return static_cast<double>(1ULL << std::min(cursor_, 60)); }
    bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // The text from pos_ to end, in the paragraph: one piece, of its characters with each run of
    // blanks one (as the parser keeps them); none in an element not shown.
    void text(size_t end) {
        if (!open_.empty() && open_.back().hidden) return;
        double characters = 0;
        bool blank = false;
        for (size_t i = pos_; i < end; ++i) {
            const bool space = spaceAt(s_, i) != 0;
            if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80 && !(space && blank)) ++characters;
            blank = space;
        }
        if (characters == 0) return;
        ++pieces_;
        characters_ += characters;
    }
    void newParagraph() { pieces_ = characters_ = 0; }

    void eatSpace() {
        while (pos_ < s_.size() && !isParagraphSeparator(s_, pos_))
            if (const size_t k = spaceAt(s_, pos_)) pos_ += k;
            else break;
    }

    void skipPast(char c) {
        const size_t at = s_.find(c, pos_);
        pos_ = at == std::string_view::npos ? s_.size() : at + 1;
    }

    // A word of a tag (its name, an attribute's name or value): quoted only where it starts with a
    // quote; a bare word ends at a blank, '<', '=', '>' or "/>".
    std::string_view word() {
        const size_t start = pos_;
        if (at('"') || at('\'')) {
            const char q = s_[pos_++];
            for (; pos_ < s_.size(); ++pos_)
                // In single quotes a quote after a backslash does not end the word.
                if (s_[pos_] == q && (q == '"' || s_[pos_ - 1] != '\\')) return s_.substr(start + 1, pos_++ - start - 1);
            return s_.substr(start + 1);
        }
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '>' || c == '<' || c == '=' || (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') ||
                spaceAt(s_, pos_))
                break;
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    void tag() {
        eatSpace();
        if (at('!')) {
            ++pos_;
            if (s_.substr(pos_, 2) == "--") {
                const size_t end = s_.find("-->", pos_ + 2);
                pos_ = end == std::string_view::npos ? s_.size() : end + 3;
            } else {
                skipPast('>');
            }
            return;
        }
        if (at('/')) {
            ++pos_;
            const std::string raw = text::trim(std::string(word()));
            skipPast('>');
            close(raw);
            return;
        }
        const std::string_view name = word();
        for (;;) {
            eatSpace();
            if (pos_ >= s_.size() || at('>') || at('/') || word().empty()) break;
            eatSpace();
            if (at('=')) {
                ++pos_;
                eatSpace();
                word();
            }
        }
        // The tag ends at the next '>', quotes or not; a '/' before it leaves the element empty.
        bool closed = false;
        for (; pos_ < s_.size() && s_[pos_] != '>'; ++pos_) closed = closed || s_[pos_] == '/';
        pos_ = std::min(pos_ + 1, s_.size());
        // A tag without a name makes no element.
        if (!name.empty()) open(elementOf(name), closed);
    }

    Id idAt(size_t k) const { return open_[k - 1].id; }  // k from 1 (the outermost) to open_.size()

    // The nearest open element of one of the ids (its k), 0 when there is none.
    size_t nearest(std::initializer_list<Id> ids) {
        size_t k = open_.size();
        while (k && std::find(ids.begin(), ids.end(), idAt(k)) == ids.end()) --k;
        walked(open_.size() - k);
        return k;
    }

    // The parser walks up the open elements as the scan does, at every tag that looks for one: a
    // page of a million closing tags under 500 open elements takes it seconds.
    void walked(size_t steps) { shape_.work += static_cast<double>(steps) * StepWork; }

    // The document is built by a cursor that goes into each table made and into each cell opened, and
    // back to the cell of the enclosing table when a table ends, but only where that table has a cell
    // open: else (a table ended between the cells of another, or in one that gets no cell and so no
    // table in the document) it stays in the last cell of the ended table, and what follows, tables
    // too, goes in there. The scan follows that cursor, taking every table as one the document makes,
    // and counts the tables around it: never fewer than the document nests.
    void closeTo(size_t keep) {
        while (open_.size() > keep) {
            const Id id = open_.back().id;
            // After a table the document goes on in a new paragraph; after any other block in the
            // paragraph it ended in.
            if (open_.back().id == Id::Table) newParagraph();
            open_.pop_back();
            if (id == Id::Table) {
                tables_.pop_back();
                if (tables_.empty()) cursor_ = 0;
                else if (open_[tables_.back()].openCells > 0) cursor_ = open_[tables_.back()].frames;
            } else if ((id == Id::Td || id == Id::Th) && !tables_.empty()) {
                --open_[tables_.back()].openCells;
            }
        }
    }

    void push(Element e) {
        shape_.work += weight();
        if (e.id == Id::Table) {
            e.frames = cursor_ = cursor_ + 1;
            shape_.tableDepth = std::max(shape_.tableDepth, cursor_);
            tables_.push_back(open_.size());
        } else if ((e.id == Id::Td || e.id == Id::Th) && !tables_.empty()) {
            Element& table = open_[tables_.back()];
            ++table.openCells;
            cursor_ = table.frames;
        }
        open_.push_back(std::move(e));
        shape_.depth = std::max(shape_.depth, static_cast<int>(open_.size()));
    }

    void open(Element e, bool closed) {
        // A cell outside a row, or a row outside a table, gets the table (and row) made for it.
        if (e.id == Id::Td && !nearest({Id::Tr})) {
            push(elementOf("table"));
            push(elementOf("tr"));
        }
        if (e.id == Id::Tr && !nearest({Id::Table})) push(elementOf("table"));
        size_t keep = open_.size();
        // A new paragraph ends the one it stands in, with the inline elements open in it.
        if (e.id == Id::P) {
            size_t k = keep;
            while (k && !open_[k - 1].block) --k;
            walked(keep - k);
            if (k && idAt(k) == Id::P) keep = k;
        }
        // A paragraph or item directly in one of its kind becomes its sibling.
        if ((e.id == Id::P || e.id == Id::Li) && keep && idAt(keep) == e.id) --keep;
        const size_t from = keep;
        while (keep && !allowedIn(e.id, idAt(keep))) --keep;
        walked(from - keep);
        closeTo(keep);
        if (keep && open_.back().hidden) e.hidden = true;
        if (e.hidden) e.block = false;
        if (startsParagraph(e)) newParagraph();
        if (e.id == Id::Img) {
            shape_.work += weight() * PictureWork;
            if (!e.hidden) picture();
        } else if (isVoid(e.id) || closed) {
            shape_.work += weight();
            if (e.id == Id::Br && !e.hidden) {
                ++pieces_;
                ++characters_;
            }
        } else {
            push(std::move(e));
        }
    }

    // A closing tag ends the nearest open element of its name and everything open in it; one that
    // closes nothing open is ignored. Where a name may read otherwise, nothing is closed: the scan
    // may count deeper than the parser builds, never shallower.
    void close(std::string_view raw) {
        const auto [name, exact] = nameOf(raw);
        if (!exact) return;
        for (size_t k = open_.size(); k > 0 && open_[k - 1].exact; --k)
            if (open_[k - 1].tag == name) {
                walked(open_.size() - k);
                closeTo(k - 1);
                return;
            }
        walked(open_.size());
    }

    // Where such an element opens, Qt's document has a new paragraph: a block, a table's part, a rule.
    static bool startsParagraph(const Element& e) {
        return e.block || e.id == Id::Table || e.id == Id::Tr || e.id == Id::Thead || e.id == Id::Tbody || e.id == Id::Tfoot ||
               e.id == Id::Hr;
    }
    void picture() {
        shape_.picturePieces += pieces_;
        shape_.pictureCharacters += characters_;
        ++pieces_;
        ++characters_;
    }

    std::string_view s_;
    size_t pos_ = 0;
    std::vector<Element> open_;
    std::vector<size_t> tables_;  // where the open tables stand in open_
    int cursor_ = 0;              // the tables around the document's cursor
    double pieces_ = 0, characters_ = 0;  // of the paragraph so far
    Shape shape_;
};

}  // namespace

Shape Measure(std::string_view html) { return Scanner(html).run(); }

bool HtmlWithinBounds(std::string_view html) { return HtmlWithinBounds(Measure(html)); }

bool HtmlWithinBounds(const Shape& s) { return s.depth <= MaxDepth && s.work <= MaxWork; }

}  // namespace html_bounds
