// INI file with the old profile semantics: GBK and CR LF on disk, names matched without regard to
// ASCII case, keys kept in file order, and no cache: every read reads the file and every write
// rewrites it at once, so several objects on one file always see each other's changes.
// IniSnapshot: the whole file from one read, for a caller that looks up many keys at once.
#pragma once

#include <string>
#include <utility>
#include <vector>

class IniSnapshot;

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
    // The file as it stands now, looked up exactly as the single reads above look it up.
    IniSnapshot ReadSnapshot() const;
    bool EraseSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed, quotes stripped
        std::string raw;    // the line as read (UTF-8), written back unchanged unless edited
    };
    // The file's lines; none when it is missing or no regular file. readable, when given, is false
    // for a file too large to read, which a write must then not replace.
    std::vector<Line> load(bool* readable = nullptr) const;
    bool save(const std::vector<Line>& lines) const;
    static int findSection(const std::vector<Line>& lines, const std::string& section);
    static int sectionEnd(const std::vector<Line>& lines, int sectionIndex);
    static int findKey(const std::vector<Line>& lines, int sectionIndex, const std::string& key);

    std::string path_;
};

// Lookups over one read of a file: the first section of a name (ASCII case ignored), the first key of
// that name in it, the default when either is missing. Later changes to the file are not seen.
class IniSnapshot {
public:
    IniSnapshot() = default;
    explicit IniSnapshot(std::vector<IniFile::Section> sections) : sections_(std::move(sections)) {}

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    double ReadFloat(const std::string& section, const std::string& key, double def) const;
    bool SectionExists(const std::string& section) const { return find(section) != nullptr; }
    bool ValueExists(const std::string& section, const std::string& key) const { return value(section, key) != nullptr; }

private:
    const IniFile::Section* find(const std::string& section) const;
    const std::string* value(const std::string& section, const std::string& key) const;
    std::vector<IniFile::Section> sections_;
};
