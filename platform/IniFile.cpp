/*
 * Reads and edits an INI file stored in GBK, line by line. load decodes it to UTF-8 and classifies
 * each line as a section, a key or other text while keeping its raw form, so save writes comments
 * and spacing back unchanged. Reads go through ReadAll into an IniSnapshot, whose lookups match
 * names with sameText. Each write takes a FolderLock on the target's folder, reloads, edits the
 * line list and saves through replaceFile. It gives up without writing when the lock cannot be had
 * or the file is too large.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "platform/TextBounds.h"

namespace fs = std::filesystem;

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::vector<IniFile::Line> IniFile::load(bool* readable) const {
    std::vector<Line> lines;
    // Only a regular file is read, and one of a size a settings file can have: a pipe or a device
    // at the name would never end.
    std::string bytes;
    const file_write::ReadStatus status = file_write::readRegularFile(path_, text_bounds::MaxBytes, &bytes);
    // Only TooLarge marks the file unreadable for writers. A missing or otherwise unreadable file
    // loads as no lines and a write starts it afresh, while an oversized one would be lost, so
    // writers stop.
    if (readable) *readable = status != file_write::ReadStatus::TooLarge;
    if (status != file_write::ReadStatus::Read) return lines;
    std::string content = text::gbkToUtf8(bytes);
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        // The last line needs no newline, and a trailing newline adds no empty line: "a\nb\n"
        // gives two lines, because pos reaches content.size().
        std::string raw = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = (nl == std::string::npos) ? content.size() : nl + 1;
        // CRLF line ends lose the '\r' here, and save puts "\r\n" back on every line.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line line;
        line.raw = raw;
        std::string t = text::trim(raw);
        // A section needs a '[' and some ']', and text after the ']' is ignored: "[a] ; x" names
        // section a. A '[' line without ']' keeps the line's default kind as raw text.
        if (t.size() >= 2 && t.front() == '[') {
            size_t close = t.find(']');
            if (close != std::string::npos) {
                line.kind = Line::Section;
                line.name = text::trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t[0] != ';') {
            size_t eq = t.find('=');
            if (eq != std::string::npos && eq > 0) {
                line.kind = Line::Key;
                line.name = text::trim(t.substr(0, eq));
                std::string v = text::trim(t.substr(eq + 1));
                // One pair of matching quotes is stripped: "\"a b\"" reads as a b, while "\"a'"
                // stays as written.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                line.value = v;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

namespace {

// A bare file name has no parent path, so the lock goes on the current folder.
std::string folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Serialises the read-modify-write of every writer of the folder's INI files, also across program
// instances. The lock is taken on the folder itself, so no lock file is left beside the settings
// and none can be planted as a link.
class FolderLock {
public:
    // When the folder cannot be opened no lock is held, and ok() still lets the write proceed so
    // replaceFile reports the failure.
    explicit FolderLock(const std::string& filePath) {
        fd_ = ::open(folderOf(filePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;  // a missing folder fails the write itself
        // Another instance writes for a millisecond or so; one that holds the lock for ten seconds
        // is stuck. Short waits first, so two busy writers take turns quickly.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Pauses double from 50 microseconds to a cap of 5 milliseconds (50, 100, 200 … 3200, then
        // 5000 each time) until ten seconds have passed.
        for (useconds_t pause = 50;; pause = std::min<useconds_t>(pause * 2, 5000)) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            // Any error other than a lock held elsewhere or an interruption ends the wait without
            // the lock, and so does the deadline.
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) return;
            ::usleep(pause);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False when another writer kept the lock: writing now could lose its change.
    bool ok() const { return fd_ < 0 || locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace

// Every line, the last one included, ends with "\r\n", and the whole text is converted back to GBK
// before it is written.
bool IniFile::save(const std::vector<Line>& lines) const {
    std::string out;
    for (const Line& l : lines) {
        out += l.raw;
        out += "\r\n";
    }
    // Written beside the file and moved over it, so a write that fails (a full disk, a folder we
    // may not write) leaves the old contents whole.
    return file_write::replaceFile(path_, text::utf8ToGbk(out));
}

// Returns the first section whose name matches, ignoring case through sameText. Later duplicates
// are not found here, which is why EraseSection loops.
int IniFile::findSection(const std::vector<Line>& lines, const std::string& section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && text::sameText(lines[i].name, section)) return static_cast<int>(i);
    return -1;
}

// Returns the index one past the section's last line: the next section header, or lines.size() for
// the final section.
int IniFile::sectionEnd(const std::vector<Line>& lines, int sectionIndex) {
    size_t i = static_cast<size_t>(sectionIndex) + 1;
    while (i < lines.size() && lines[i].kind != Line::Section) ++i;
    return static_cast<int>(i);
}

// Only the first matching key within the section's own lines counts. A missing section (-1) also
// gives -1.
int IniFile::findKey(const std::vector<Line>& lines, int sectionIndex, const std::string& key) {
    if (sectionIndex < 0) return -1;
    int end = sectionEnd(lines, sectionIndex);
    for (int i = sectionIndex + 1; i < end; ++i)
        if (lines[i].kind == Line::Key && text::sameText(lines[i].name, key)) return i;
    return -1;
}

// Each read loads and parses the whole file anew, so a caller reading many values is better served
// by one ReadSnapshot.
std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    return ReadSnapshot().ReadString(section, key, def);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return ReadSnapshot().ReadInteger(section, key, def);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadSnapshot().ReadBool(section, key, def);
}

double IniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    return ReadSnapshot().ReadFloat(section, key, def);
}

bool IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // The lock is taken on the folder of the link's target, since that is where replaceFile
    // writes.
    FolderLock lock(file_write::writeTarget(path_));
    if (!lock.ok()) return false;
    bool readable = true;
    auto lines = load(&readable);
    // An oversized file is left alone rather than being replaced by a file holding only the new
    // key.
    if (!readable) return false;
    int s = findSection(lines, section);
    Line kl;
    kl.kind = Line::Key;
    kl.name = key;
    kl.value = value;
    // The value goes in exactly as given, with no quoting added.
    kl.raw = key + "=" + value;
    // A missing section is appended at the end of the file, followed by its key.
    if (s < 0) {
        Line sl;
        sl.kind = Line::Section;
        sl.name = section;
        sl.raw = "[" + section + "]";
        lines.push_back(sl);
        lines.push_back(kl);
    } else {
        int k = findKey(lines, s, key);
        if (k >= 0) {
            kl.name = lines[k].name;  // keep the name as the file spells it
            kl.raw = kl.name + "=" + value;
            lines[k] = kl;
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            int end = sectionEnd(lines, s);
            int at = end;
            while (at - 1 > s && text::trim(lines[at - 1].raw).empty()) --at;
            lines.insert(lines.begin() + at, kl);
        }
    }
    return save(lines);
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    // The %.15g format keeps up to 15 significant digits, so 0.1 is written as 0.1 rather than a
    // long binary expansion.
    return WriteString(section, key, strfmt("%.15g", value));
}

bool IniFile::SectionExists(const std::string& section) const { return ReadSnapshot().SectionExists(section); }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return ReadSnapshot().ValueExists(section, key);
}

// Lists every section header in file order, duplicates included.
std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> out;
    for (const Line& l : load())
        if (l.kind == Line::Section) out.push_back(l.name);
    return out;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> out;
    auto lines = load();
    int s = findSection(lines, section);
    if (s < 0) return out;
    int end = sectionEnd(lines, s);
    for (int i = s + 1; i < end; ++i)
        if (lines[i].kind == Line::Key) out.push_back(lines[i].name);
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    auto lines = load();
    int s = findSection(lines, section);
    if (s < 0) return out;
    int end = sectionEnd(lines, s);
    for (int i = s + 1; i < end; ++i)
        if (lines[i].kind == Line::Key) out.push_back(lines[i].name + "=" + lines[i].value);
    return out;
}

// Keys before the first section header are dropped, and duplicate sections stay as separate
// entries, of which snapshot lookups find only the first.
std::vector<IniFile::Section> IniFile::ReadAll() const {
    std::vector<Section> out;
    for (Line& l : load()) {
        if (l.kind == Line::Section) out.push_back({std::move(l.name), {}});
        else if (l.kind == Line::Key && !out.empty()) out.back().keys.emplace_back(std::move(l.name), std::move(l.value));
    }
    return out;
}

// One load serves every lookup on the snapshot, which later writes to the file do not change.
IniSnapshot IniFile::ReadSnapshot() const { return IniSnapshot(ReadAll()); }

const IniFile::Section* IniSnapshot::find(const std::string& section) const {
    for (const IniFile::Section& s : sections_)
        if (text::sameText(s.name, section)) return &s;
    return nullptr;
}

const std::string* IniSnapshot::value(const std::string& section, const std::string& key) const {
    const IniFile::Section* s = find(section);
    if (!s) return nullptr;
    for (const auto& [name, value] : s->keys)
        if (text::sameText(name, key)) return &value;
    return nullptr;
}

std::string IniSnapshot::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const std::string* v = value(section, key);
    return v ? *v : def;
}

int IniSnapshot::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const std::string* v = value(section, key);
    // def is also handed to toIntDef as its fallback value.
    return v ? text::toIntDef(*v, def) : def;
}

// Any non-zero integer is true.
bool IniSnapshot::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // def becomes 1 or 0 as the integer default, so a missing key gives def back unchanged.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniSnapshot::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const std::string* v = value(section, key);
    return v ? text::toFloatDef(*v, def) : def;
}

bool IniFile::EraseSection(const std::string& section) {
    FolderLock lock(file_write::writeTarget(path_));
    if (!lock.ok()) return false;
    bool readable = true;
    auto lines = load(&readable);
    if (!readable) return false;
    int s = findSection(lines, section);
    // A missing section counts as success without any write.
    if (s < 0) return true;
    // Every section of that name goes, so a duplicate cannot reappear.
    while (s >= 0) {
        // Removes the header and every line up to the next header, comments and blank lines
        // included.
        lines.erase(lines.begin() + s, lines.begin() + sectionEnd(lines, s));
        s = findSection(lines, section);
    }
    return save(lines);
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
    FolderLock lock(file_write::writeTarget(path_));
    if (!lock.ok()) return false;
    bool readable = true;
    auto lines = load(&readable);
    if (!readable) return false;
    // findKey returns -1 when given a missing section, so a missing section or key counts as
    // success without a write.
    int k = findKey(lines, findSection(lines, section), key);
    if (k < 0) return true;
    lines.erase(lines.begin() + k);
    return save(lines);
}
