// Names of the case store's cases and their remark files: the clean-up of names, categories and
// places taken from outside, and the remark file stem of a case (name and birth time, then a
// numbered suffix while that file exists), which never leaves the remark folder.
#include <climits>
#include <filesystem>
#include <system_error>

#include "cases/CaseStore.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

bool MRecordBase::SanitizeText(std::string& s, int maxLength) {
    if (s.empty()) {
        s = "甲";
        return true;
    }
    // These characters are ASCII, so they never occur inside a multi-byte UTF-8 character.
    static const std::string removed = "\"*<>?\\/|:' ";
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (removed.find(ch) == std::string::npos) out += ch;
    if (maxLength > 0) {
        // Keep whole characters up to maxLength UTF-16 units (a character beyond U+FFFF takes two).
        int units = 0;
        size_t i = 0;
        while (i < out.size()) {
            const auto seq = static_cast<size_t>(text::utf8SeqLen(static_cast<unsigned char>(out[i])));
            size_t len = std::min(seq, out.size() - i);
            int u = len == 4 ? 2 : 1;
            if (units + u > maxLength) break;
            units += u;
            i += len;
        }
        out.resize(i);
    }
    bool changed = out != s;
    s = std::move(out);
    return changed;
}

bool MRecordBase::SanitizeRecord(TRecordData* record, std::string* oldRemarkPath) {
    if (!record) return false;
    SanitizeText(record->addrName, 150);
    SanitizeText(record->className, 10);
    if (!SanitizeText(record->name, 10)) return false;
    std::string old = RemarkFilePath(record->remarkFile);
    std::error_code ec;
    if (oldRemarkPath) *oldRemarkPath = old;
    else if (!old.empty() && fs::exists(old, ec)) fs::remove(old, ec);
    MakeRemarkFileName(record, record->remarkFile);
    return true;
}

std::string MRecordBase::MakeRemarkFileName(const TRecordData* record, std::string& stem,
                                            std::unordered_map<std::string, int>* onDisk) const {
    if (!record) return stem;
    // A cleaned name has no path separators; a name that skipped the cleaning must not gain a folder.
    std::string name;
    for (char ch : record->name)
        if (ch != '/' && ch != '\\' && ch != '\0') name += ch;
    const std::string plain = name + strfmt("_%04d%02d%02d%02d%02d", record->date[0], record->date[1],
                                            record->date[2], record->date[3], record->date[4]);
    // Candidate k is the plain stem for 0 and plain + "_(k-1)" after it.
    int k = onDisk ? (*onDisk)[plain] : 0;
    auto candidate = [&plain](int k) { return k == 0 ? plain : plain + strfmt("_%d", k - 1); };
    std::error_code ec;
    while (fs::exists(RemarkFilePath(candidate(k)), ec)) ++k;
    if (onDisk) (*onDisk)[plain] = k;
    stem = candidate(k);
    return stem;
}

bool MRecordBase::IsPlainStem(std::string_view stem) {
    // A stem too long for a file name with ".rtf" could never have its file either.
    if (stem.empty() || stem.size() + 4 > NAME_MAX) return false;
    // A byte at a time, as a search asks it of every case's stem.
    for (const char c : stem)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::string MRecordBase::RemarkFolder() const { return RemarkFolderIn(appFolder.empty() ? app_paths::AppDir() : appFolder); }

std::string MRecordBase::RemarkFilePath(const std::string& stem) const {
    return IsPlainStem(stem) ? RemarkFolder() + stem + ".rtf" : std::string();
}


