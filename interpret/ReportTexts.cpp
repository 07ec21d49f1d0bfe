/*
 * Serves the embedded reference texts: TextResource finds a resource by name and TextLines splits
 * it into lines. Every other lookup is built on those two. The numbered table is parsed once into
 * a static. Keyed tables are parsed on first use per resource name and cached for the life of the
 * program. InfoSection and ReadMingxianLine both scan lines for a bracketed key line and stop at
 * "[end]". Every miss yields an empty string.
 */
#include "interpret/ReportTexts.h"

#include <optional>
#include <unordered_map>

#include "interpret/EmbeddedTexts.h"
#include "platform/Text.h"

namespace {

// byId holds the first text seen for each key. order records every accepted key line, duplicates
// included, so order can be longer than byId.
template <class Key>
struct TextTable {
    std::unordered_map<Key, std::string> byId;
    std::vector<Key> order;
};
using NumberedTable = TextTable<int>;
using KeyedTable = TextTable<std::string>;

// "key<TAB>text" per line; a line starting with a TAB continues the text before it on a new line;
// '#' starts a comment line. keyOf turns the key text into a key, or fails.
template <class Key, class KeyOf>
TextTable<Key> parseTable(std::string_view src, KeyOf keyOf) {
    TextTable<Key> t;
    // Points at the text of the last accepted entry so that continuation lines can extend it. It
    // is null after a rejected line or a duplicate key, so continuations of those are dropped.
    std::string* last = nullptr;
    for (const std::string& line : TextLines(src)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '\t') {
            // Joined with CRLF: "A<TAB>one" followed by "<TAB>two" gives the text "one\r\ntwo".
            if (last) *last += "\r\n" + line.substr(1);
            continue;
        }
        size_t tab = line.find('\t');
        auto key = keyOf(line.substr(0, tab));
        if (!key || tab == std::string::npos) {
            last = nullptr;
            continue;
        }
        t.order.push_back(*key);
        // For a duplicate key, emplace keeps the first text. The key was already pushed to order,
        // which is what lets a data check spot duplicates.
        auto [it, fresh] = t.byId.emplace(*key, line.substr(tab + 1));
        last = fresh ? &it->second : nullptr;
    }
    return t;
}

const NumberedTable& numbered() {
    // Parsed once, on the first call; a key that parseInt rejects drops its line.
    static const NumberedTable table = parseTable<int>(TextResource("numbered"), [](const std::string& k) {
        auto id = text::parseInt(k);
        return id ? std::optional<int>(int(*id)) : std::nullopt;
    });
    return table;
}

const KeyedTable& keyed(std::string_view resource) {
    // Entries are never removed, and unordered_map keeps element references stable, so the
    // reference returned below stays valid. The cache key is the exact name, while TextResource
    // matches without regard to case.
    static std::unordered_map<std::string, KeyedTable> tables;
    std::string name(resource);
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.emplace(name, parseTable<std::string>(TextResource(resource), [](const std::string& k) {
                               return k.empty() ? std::nullopt : std::optional<std::string>(k);
                           })).first;
    return it->second;
}

// Trimmed of the characters below code 33 at both ends, as the period texts are compared.
std::string trimLow(std::string_view s) {
    // Example: " \t[abc]\r" becomes "[abc]"; a string made only of such characters becomes empty.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string NumberedText(int id) {
    auto& t = numbered().byId;
    auto it = t.find(id);
    return it == t.end() ? std::string() : it->second;
}

std::vector<int> NumberedTextIds() { return numbered().order; }

std::string KeyedText(std::string_view resource, std::string_view key) {
    auto& t = keyed(resource).byId;
    auto it = t.find(std::string(key));
    return it == t.end() ? std::string() : it->second;
}

std::vector<std::string> KeyedTextKeys(std::string_view resource) { return keyed(resource).order; }

std::string_view TextResource(std::string_view name) {
    // The table ends at an entry with a null name, and the first name that matches wins.
    for (const EmbeddedText* e = kEmbeddedTexts; e->name; ++e)
        if (text::sameText(name, e->name)) return {e->data, e->size};
    return {};
}

std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        // Drops one CR before the LF. "a\r\nb\n" gives {"a","b"}, because the loop ends when pos
        // reaches the size, so no empty last line is added. Empty text gives no lines.
        size_t stop = end > pos && text[end - 1] == '\r' ? end - 1 : end;
        out.emplace_back(text.substr(pos, stop - pos));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

std::string InfoSection(std::string_view resourceText, std::string_view key) {
    std::string out;
    bool inside = false;
    for (const std::string& line : TextLines(resourceText)) {
        if (!inside) {
            // The key line itself is not copied, and it must match exactly with no trimming.
            inside = line == key;
            continue;
        }
        if (line == "[end]") break;
        out += line;
        out += "\r\n";
    }
    return out;
}

void LoadInfoText(const std::string& resName, const std::string& key, std::string* text) {
    // A null output pointer is ignored.
    if (text) *text = InfoSection(TextResource(resName), key);
}

std::string StarNature(int id) {
    // Ids 1..28 read numbered text 700+id, so 5 reads 705. Any other id reads a "zdinfo" section,
    // so 0 reads "[0]".
    if (id >= 1 && id <= 28) return NumberedText(text_ids::StarNature + id);
    std::string s;
    LoadInfoText("zdinfo", "[" + std::to_string(id) + "]", &s);
    return s;
}

std::vector<std::string> LoadMingXianLines() { return TextLines(TextResource("mingxian")); }

std::string ReadMingxianLine(const std::vector<std::string>& lines, const std::string& key, int n) {
    const std::string keyLine = "[" + key + "]";
    bool inside = false;
    int count = 0;
    for (const std::string& raw : lines) {
        std::string line = trimLow(raw);
        // Whether a line counts shows in its first eight bytes (two whole characters at least).
        if (text::gbkLength(std::string_view(line).substr(0, 8)) < 2) continue;
        if (!inside) {
            // Compared after trimming, so blanks around the key line do not matter.
            inside = line == keyLine;
            continue;
        }
        if (line == "[end]") return {};
        // Only lines that passed the filter are counted. With n = 2 the second counted line is
        // returned, and n ≤ 0 never matches.
        if (++count == n) return line;
    }
    return {};
}
