// Built-in reference texts: the numbered texts and the sectioned resources "zdinfo", "shinfo" and
// "mingxian". UTF-8 in memory; a missing text, section or line is an empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// First ids of the numbered families.
namespace text_ids {
constexpr int BirthYear = 100;    // + sexagenary index of the lunar birth year (0 = 癸亥)
constexpr int StarNature = 700;   // + star id 1..28
constexpr int MainStar = 780;     // + 20 * role + main star id 1..14
constexpr int YearStem = 1020;    // + stem of the lunar birth year (0 = 癸)
// Base of the palace transformation texts of a source role (夫妻 200, 财帛 300, 疾厄 400,
// 迁移 500, 官禄 600; 0 for any other role); id = base + 20 * kind + target role.
constexpr int PalaceSiHuaBase(int role) {
    switch (role) {
        case 2: return 200;
        case 4: return 300;
        case 5: return 400;
        case 6: return 500;
        case 8: return 600;
        default: return 0;
    }
}
}  // namespace text_ids

std::string NumberedText(int id);
// Text of a key in a keyed text resource (the topic sentences: "key<TAB>text" lines, a line
// starting with a TAB continues the text above on a new line); empty when missing.
std::string KeyedText(std::string_view resource, std::string_view key);
// Every key of a keyed resource in the order written.
std::vector<std::string> KeyedTextKeys(std::string_view resource);
// Every id of the table in the order written (a data check looks for duplicates).
std::vector<int> NumberedTextIds();

// Whole text of a resource; the name matches without regard to case; empty when unknown.
std::string_view TextResource(std::string_view name);
// Lines of a text separated by "\r\n" or "\n"; a final line break ends the last line.
std::vector<std::string> TextLines(std::string_view text);

// Body of the first section whose key line equals key exactly, up to the next "[end]" line or the
// end of the text, each body line followed by "\r\n"; empty when no line equals key.
std::string InfoSection(std::string_view resourceText, std::string_view key);
void LoadInfoText(const std::string& resName, const std::string& key, std::string* text);
// The nature text of a star: the numbered text 700 + id for stars 1..28, its "zdinfo" section above.
std::string StarNature(int id);

// The lines of "mingxian", as the engine keeps them once its view is bound.
std::vector<std::string> LoadMingXianLines();
// Counted line n (1..) after the key line "[" + key + "]"; lines are trimmed of characters below
// code 33 and lines shorter than 2 GBK bytes do not count; the result is trimmed; empty at "[end]"
// or when the key or the line is missing.
std::string ReadMingxianLine(const std::vector<std::string>& lines, const std::string& key, int n);
