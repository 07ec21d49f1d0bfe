// Writes the script-language help dat/解释语言.rtf from its UTF-8 source text, with one entry for
// each script function the program registers (entries of names not registered are left out).
//
// Source lines:  "= title" a section heading; "@name(arguments) text" a function entry's heading;
// four leading blanks a line of code; a blank line an empty paragraph; anything else body text.
// Usage: make_script_help <source.txt> <out.rtf>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileWrite.h"
#include "platform/Text.h"
#include "script/LuaMachine.h"

namespace {

// RTF text of a UTF-8 line: ASCII as it is (the three specials escaped), the rest as GBK bytes.
std::string rtfText(const std::string& utf8) {
    std::string out;
    for (unsigned char c : text::utf8ToGbk(utf8)) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_script_help <source.txt> <out.rtf>\n");
        return 2;
    }
    std::string source;
    if (!file_write::readFile(argv[1], &source)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::set<std::string> registered;
    for (int i = 0; i < ScriptFunctionCount; ++i) registered.insert(ScriptFunctions[i].name);

    // 宋体 in GBK bytes as the font table names it.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 " + rtfText("宋体") +
                      ";}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
                      "{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue160;\\red128\\green0\\blue0;"
                      "\\red0\\green96\\blue0;}\r\n\\viewkind4\\uc1\r\n";
    std::set<std::string> documented;
    // A section is written once it is complete: left out when it has entries and none of them is
    // of a registered function.
    std::string section;
    int sectionEntries = 0, sectionKept = 0;
    auto closeSection = [&] {
        if (sectionEntries == 0 || sectionKept > 0) rtf += section;
        section.clear();
        sectionEntries = sectionKept = 0;
    };
    bool skipping = false;  // inside the entry of a function the program does not register
    std::istringstream in(source);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("= ", 0) == 0) {
            closeSection();
            skipping = false;
            section += "\\pard\\sb240\\sa120\\b\\cf3\\f0\\fs32 " + rtfText(line.substr(2)) + "\\b0\\cf0\\fs22\\par\r\n";
        } else if (line.rfind("@", 0) == 0) {
            const std::string heading = line.substr(1);
            const std::string name = heading.substr(0, heading.find('('));
            ++sectionEntries;
            skipping = registered.count(name) == 0;
            if (skipping) continue;
            ++sectionKept;
            documented.insert(name);
            section += "\\pard\\sb200\\b\\cf2\\f0\\fs26 " + rtfText(heading) + "\\b0\\cf0\\fs22\\par\r\n";
        } else if (skipping) {
            continue;
        } else if (line.rfind("    ", 0) == 0) {
            section += "\\pard\\li480\\cf4\\f0\\fs22 " + rtfText(line.substr(4)) + "\\cf0\\par\r\n";
        } else if (line.empty()) {
            section += "\\pard\\f0\\fs22\\par\r\n";
        } else {
            section += "\\pard\\f0\\fs22 " + rtfText(line) + "\\par\r\n";
        }
    }
    closeSection();
    rtf += "}\r\n";
    for (const std::string& name : registered)
        if (!documented.count(name)) std::fprintf(stderr, "make_script_help: no entry for %s\n", name.c_str());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path(), ec);
    if (!file_write::replaceFile(argv[2], rtf)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
