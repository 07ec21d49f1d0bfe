// INI file with the old profile semantics: GBK and CR LF on disk, names matched without regard to
// ASCII case, keys kept in file order, and no cache: every read reads the file and every write
// rewrites it at once, so several objects on one file always see each other's changes.
#pragma once

#include <string>
#include <utility>
#include <vector>

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, "0x" or "$" hex; anything else gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Any non-zero integer is true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    // Writes return false when the file cannot be written; the old contents stay. Each write reads,
    // changes and replaces the file under a lock on its folder, so writers in several program
    // instances never lose each other's changes.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);
    bool WriteBool(const std::string& section, const std::string& key, bool value);
    // "%.15g" of the value, so 116.4f stored in a double writes "116.400001525879".
    bool WriteFloat(const std::string& section, const std::string& key, double value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    // Keys of a section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // "key=value" lines of a section in file order.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;
    // The whole file from one read: sections in file order, each with its keys and values in file
    // order (duplicates kept, as they stand). For callers that look up many keys at once.
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::vector<Section> ReadAll() const;
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed, quotes stripped
        std::string raw;    // the line as read (UTF-8), written back unchanged unless edited
    };
    std::vector<Line> load() const;
    bool save(const std::vector<Line>& lines) const;
    static int findSection(const std::vector<Line>& lines, const std::string& section);
    static int sectionEnd(const std::vector<Line>& lines, int sectionIndex);
    static int findKey(const std::vector<Line>& lines, int sectionIndex, const std::string& key);

    std::string path_;
};
