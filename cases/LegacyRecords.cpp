// The older version's record file (MDataBase) and its conversion into the case database
// (MRecordBase::ConvertLegacy). The conversion stores every live record in one transaction, which
// also marks the database as holding the conversion; the legacy file is removed only after that
// commit, and a process that dies in between finishes the job at the next start instead of
// converting twice.
#include "cases/LegacyRecords.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cases/CaseStore.h"
#include "cases/RemarkText.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/RtfScan.h"
#include "platform/TextBounds.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Database user_version while a committed conversion's legacy file still exists: this tag in the
// high byte, the number of converted cases below it. 0 otherwise; no reader of the file uses it.
constexpr int kConvertedTag = 0x4C << 24;

std::string fieldText(const uint8_t* p, size_t width) {
    const char* s = reinterpret_cast<const char*>(p);
    return text::gbkToUtf8(std::string_view(s, strnlen(s, width)));
}

int16_t readInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

int32_t readInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

float readFloat(const uint8_t* p) {
    const uint32_t bits = static_cast<uint32_t>(readInt32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int userVersion(sqldb::Connection& c) {
    TContentValues rows;
    if (c.Query("pragma user_version;", {}, rows) != SQLITE_OK || rows.empty()) return 0;
    return text::toIntDef(rows[0]["user_version"], 0);
}

}  // namespace

MDataBase::MDataBase() = default;

MDataBase::~MDataBase() { Close(); }

void MDataBase::OpenOrCreate(const std::string& folderPath, int) {
    folder = folderPath;
    path = strfmt("%sdat/%s.dat", folder.c_str(), kRecordBaseName);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (std::FILE* f = std::fopen(path.c_str(), "wbx")) std::fclose(f);
    }
}

int MDataBase::RecordCount() {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<int>(std::min<uintmax_t>(size / RecordSize, INT32_MAX));
}

bool MDataBase::OpenForRead() {
    Close();
    tooLarge = false;
    // A regular file only, opened without blocking: a pipe in its place would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return false;
    tooLarge = ::fstat(fd, &st) == 0 && st.st_size > MaxBytes;
    if (!S_ISREG(st.st_mode) || tooLarge || !(handle = ::fdopen(fd, "rb"))) {
        ::close(fd);
        return false;
    }
    count = static_cast<int>(std::min<long long>(st.st_size / RecordSize, INT32_MAX));
    return true;
}

bool MDataBase::ReadRecord(int index, uint8_t buffer[RecordSize]) {
    if (!handle || index < 0 || index >= count) return false;
    if (std::fseek(handle, static_cast<long>(index) * RecordSize, SEEK_SET) != 0) return false;
    if (std::fread(buffer, 1, RecordSize, handle) != RecordSize) return false;
    return buffer[4] == 0;
}

void MDataBase::Close() {
    if (handle) std::fclose(handle);
    handle = nullptr;
}

void MDataBase::DecodeRecord(const uint8_t b[RecordSize], TRecordData* r) {
    *r = TRecordData();
    r->id = 0;
    r->name = fieldText(b + 5, 11);
    r->className = fieldText(b + 16, 14);
    for (int k = 0; k < 5; ++k) r->date[k] = readInt16(b + 30 + 2 * k);
    r->bLunar = b[40] ? 1 : 0;
    r->bLeap = b[41] ? 1 : 0;
    r->bMale = b[42] ? 1 : 0;
    r->iProv = readInt16(b + 44);
    r->iCity = readInt16(b + 46);
    if (r->iProv < 0 || r->iProv > 34) r->iProv = 34;  // outside the province table: the unknown place
    if (r->iCity < 0) r->iCity = 0;
    r->fLong = readFloat(b + 52);
    r->fLat = readFloat(b + 56);
    const int32_t kind = readInt32(b + 60);
    r->iPanShi = static_cast<uint8_t>((kind & 0xFF) % 3);
    r->iPanStyle = static_cast<uint8_t>((kind >> 8) & 1);
    r->addrName = fieldText(b + 68, 51);
    r->remarkFile = fieldText(b + 119, 33);
    for (auto& i : r->index) i = -1;
}

int MRecordBase::ConvertLegacy() {
    const std::string legacy = strfmt("%sdat/%s.dat", appFolder.c_str(), kRecordBaseName);
    std::error_code ec;
    sqldb::Connection& c = Conn();
    const int mark = c.IsOpen() ? userVersion(c) : 0;
    const bool committed = (mark & 0xFF000000) == kConvertedTag;
    if (!fs::exists(legacy, ec)) {
        if (committed) c.Exec("pragma user_version = 0;");
        return 0;
    }
    // Without the rich-text converter the remarks could not be carried over: leave the file for later.
    if (!remarkWriter || !c.IsOpen()) return 0;

    if (committed) {
        // The cases were stored by a run that died before removing the file: finish that run.
        RebuildRemarkFiles();
        EraseLegacyCategories();
        if (!fs::remove(legacy, ec)) return 0;
        c.Exec("pragma user_version = 0;");
        lastMessage = strfmt("已经把旧版数据库转换到新版，共转换 %d 个案例！", mark & 0xFFFFFF);
        return 1;
    }

    MDataBase file;
    file.OpenOrCreate(appFolder, 0);
    std::vector<TRecordData> records;
    std::vector<std::string> categories, oldRemarks;
    StemBatch stems;
    if (file.OpenForRead()) {
        uint8_t buffer[MDataBase::RecordSize];
        for (int i = 0; i < file.count; ++i) {
            if (!file.ReadRecord(i, buffer)) continue;
            TRecordData r;
            MDataBase::DecodeRecord(buffer, &r);
            const std::string remark = RemarkFilePath(r.remarkFile);
            std::string bytes;
            // Read as the remark pane reads it: a regular file within the pane's bounds.
            if (!remark.empty() &&
                file_write::readRegularFile(remark, text_bounds::MaxBytes, &bytes) == file_write::ReadStatus::Read) {
                // Paragraphs as the remark column keeps them, with CR LF.
                r.remarkText.clear();
                for (const char ch : rtf::PlainText(bytes)) {
                    if (ch == '\n') r.remarkText += '\r';
                    r.remarkText += ch;
                }
                r.remarkText.erase(std::remove(r.remarkText.begin(), r.remarkText.end(), '\''), r.remarkText.end());
            } else {
                r.remarkText = "输入自己的评语：";
            }
            // A renamed case gets a new remark file; the old one goes only once the case is stored.
            std::string old;
            if (SanitizeRecord(&r, &old)) {
                r.remarkFile = BatchStem(r, stems);
                if (!old.empty()) oldRemarks.push_back(old);
            }
            bool seen = false;
            for (const auto& n : categories) seen = seen || text::sameText(n, r.className);
            if (!seen) categories.push_back(r.className);
            records.push_back(std::move(r));
        }
        file.Close();
    } else {
        // Said at every start while the file stays, which costs the start one look at its size.
        lastMessage = file.tooLarge ? strfmt("旧版数据库文件过大（不能超过 %lld MB），没有转换，文件已保留：%s",
                                             MDataBase::MaxBytes >> 20, legacy.c_str())
                                    : "无法读取旧版数据库文件：" + legacy;
        return 1;
    }
    for (const auto& d : DefaultCategories()) {
        bool seen = false;
        for (const auto& n : categories) seen = seen || text::sameText(n, d);
        if (!seen) categories.push_back(d);
    }

    const int count = static_cast<int>(records.size());
    {
        // Every live record, the category list and the mark go in together, or nothing does and
        // the legacy file stays.
        Transaction t(*this);
        bool ok = t.Active();
        for (size_t i = 0; ok && i < records.size(); ++i) ok = AddOn(conn, &records[i]) >= 0;
        ok = ok && WriteCategories(categories);
        ok = ok && conn.Exec(strfmt("pragma user_version = %d;", kConvertedTag | (count & 0xFFFFFF)).c_str()) == SQLITE_OK;
        if (!ok || !t.Commit()) {
            lastMessage = "旧版数据库转换失败，旧版文件已保留：" + legacy + "\n" + lastMessage;
            return 1;
        }
    }
    EraseLegacyCategories();
    if (count > 0) RebuildRemarkFiles();
    for (const auto& old : oldRemarks) fs::remove(old, ec);
    fs::remove(legacy, ec);
    Conn().Exec("pragma user_version = 0;");
    if (count == 0) return 0;
    lastMessage = strfmt("已经把旧版数据库转换到新版，共转换 %d 个案例！", count);
    return 1;
}
