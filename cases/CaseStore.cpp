#include "cases/CaseStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <filesystem>
#include <system_error>

#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const char* const kSqlTableTest = "select name from sqlite_master where type='table' and name=?;";
const char* const kSqlCreateData =
    "create table case_data(id integer primary key,name char(20),sex integer,className char(20),"
    "dateY integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),"
    "addrNum char(40),remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText text);";
const char* const kSqlCreateExtra = "create table case_extra(PlatformId,verCode,primaryId,className,baseType);";
const char* const kSqlInsertExtra =
    "insert into case_extra(PlatformId,verCode,primaryId,className,baseType) values (?, ?, ?, ?, ?);";
// Columns are named, so a file whose columns stand in another order (or has more of them) still
// receives each value in its own column.
const char* const kSqlInsertCase =
    "insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,"
    "remarkFile,tag1,tag2,remarkText) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
const char* const kSqlStoreLastId = "update case_extra set primaryId=?;";
const char* const kSqlUpdateCase =
    "update case_data set name=?, sex=?, className=?, dateY=?, dateNum=?, dateStyle=?, addrInd=?, "
    "addrName=?, addrNum=?, remarkFile=?, tag1=?, tag2=?, remarkText=? where id=?;";
const char* const kSqlDeleteCase = "delete from case_data where id = ?;";
const char* const kSqlLoadCase = "select * from case_data where id=?;";
const char* const kSqlReadCategories = "select className from case_extra;";
const char* const kSqlWriteCategories = "update case_extra set className=?;";
const char* const kSqlReadLastId = "select primaryId from case_extra";
const char* const kSqlMaxId = "select max(id) as maxId from case_data;";

const char* const kDefaultClass = "临时保存";
const char* const kDefaultRemark = "输入自己的评语：";
const char* const kBaseType = "birthData";
const char* const kNoMoreIds = "案例编号已经用到最大值，无法再保存新的案例！";

int16_t toInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        // An empty name would leave a double blank, which ends the word splitting on reading and
        // merges the rest of the list into one entry.
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// A coordinate of a row as the record's float. One no float can hold is no place at all: NaN,
// which the cast refuses like any place off the globe.
float fileCoordinate(double v) {
    return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : std::numeric_limits<float>::quiet_NaN();
}

// Length of the UTF-8 sequence that starts with byte c.
size_t seqLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

MRecordBase::MRecordBase() = default;

MRecordBase::~MRecordBase() { CloseSession(); }

const std::vector<std::string>& MRecordBase::ColumnNames() {
    static const std::vector<std::string> names = {"id",      "name",     "sex",     "className", "dateY",
                                                   "dateNum", "dateStyle", "addrInd", "addrName",  "addrNum",
                                                   "remarkFile", "tag1",   "tag2",    "remarkText"};
    return names;
}

const std::vector<std::string>& MRecordBase::DefaultCategories() {
    static const std::vector<std::string> names = {"家人",     "亲戚朋友", "富商巨贾", "政界名人", "社会名流",
                                                   "影视明星", "命理学者", "IT名人",   "宗教人士", "历史人物",
                                                   "军事家",   "文学家",   "科学家",   "刑事犯罪", "临时保存"};
    return names;
}

// ---- Opening ----

int MRecordBase::Open(const std::string& path, TFrmMain* ownerForm, bool convertLegacy) {
    CloseSession();
    dbPath = path;
    owner = ownerForm;
    appFolder = app_paths::AppDir();

    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    sqldb::Connection c;
    if (exists) {
        if (c.Open(path, false) != SQLITE_OK) {
            lastMessage = "无法创建或者打开数据库！\n" + c.ErrorText();
            return -1;
        }
        // A file that is not a database (or cannot be read at all) fails the table test; nothing
        // should then be written into it. SQLite's text says which ("file is not a database",
        // "database is locked").
        TContentValues rows;
        if (c.Query(kSqlTableTest, {TSqlValue::Text("case_data")}, rows) != SQLITE_OK) {
            lastMessage = c.ErrorText();
            return -1;
        }
        if (rows.empty()) CreateDataTable(c);
        if (!TableExists(c, "case_extra")) {
            // Cases already in the file must not get their ids handed out again.
            CreateExtraTable(c, std::max(primaryId, MaxStoredId(c)));
        }
    } else {
        if (c.Open(path, true) != SQLITE_OK) {
            lastMessage = "无法创建或者打开数据库！";
            return -1;
        }
        if (!CreateDataTable(c) || !CreateExtraTable(c, primaryId)) return -1;
    }

    int last = ReadLastId(c);
    if (last < 0) return -1;
    // A row stored by an add that never recorded its id (an older version, another program) must not
    // make every later add fail on a taken id.
    primaryId = std::max(last, MaxStoredId(c));

    if (convertLegacy) {
        // The legacy record file conversion plugs in here; without it nothing is converted.
    }
    return 0;
}

bool MRecordBase::TableExists(sqldb::Connection& c, const char* table) {
    TContentValues rows;
    if (c.Query(kSqlTableTest, {TSqlValue::Text(table)}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    return !rows.empty();
}

bool MRecordBase::CreateDataTable(sqldb::Connection& c) {
    if (c.Exec(kSqlCreateData) != SQLITE_OK) {
        lastMessage = "无法创建数据主表！";
        return false;
    }
    return true;
}

bool MRecordBase::CreateExtraTable(sqldb::Connection& c, int lastId) {
    if (c.Exec(kSqlCreateExtra) != SQLITE_OK) {
        lastMessage = "无法创建额外表！";
        return false;
    }
    if (c.Exec(kSqlInsertExtra, {TSqlValue::Int(0), TSqlValue::Int(1000), TSqlValue::Int(lastId),
                                 TSqlValue::Text(joinWords(DefaultCategories())), TSqlValue::Text(kBaseType)}) !=
        SQLITE_OK) {
        lastMessage = "无法往额外表写入数据！";
        return false;
    }
    return true;
}

int MRecordBase::ReadLastId(sqldb::Connection& c) {
    TContentValues rows;
    if (c.Query(kSqlReadLastId, {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return -1;
    }
    std::optional<long long> v;
    if (!rows.empty()) v = text::parseInt(rows[0]["primaryId"]);
    if (!v || *v > INT_MAX) {
        lastMessage = "无法读取额外表的主键id！";
        return -1;
    }
    return static_cast<int>(std::max(*v, 0LL));
}

int MRecordBase::MaxStoredId(sqldb::Connection& c) {
    TContentValues rows;
    if (c.Query(kSqlMaxId, {}, rows) != SQLITE_OK || rows.empty()) return 0;
    auto v = text::parseInt(rows[0]["maxId"]);
    if (!v || *v < 0) return 0;
    return static_cast<int>(std::min<long long>(*v, INT_MAX));
}

void MRecordBase::OpenForOperation(sqldb::Connection& c) const {
    // A failure to open shows up as the failure of the statement that follows.
    if (!dbPath.empty()) c.Open(dbPath, false);
}

// ---- Single cases ----

int MRecordBase::AddRecord(TRecordData* record) {
    sqldb::Connection c;
    OpenForOperation(c);
    return AddOn(c, record);
}

bool MRecordBase::UpdateRecord(int id, const TRecordData* record) {
    sqldb::Connection c;
    OpenForOperation(c);
    return UpdateOn(c, id, record);
}

bool MRecordBase::DeleteRecord(int id) {
    sqldb::Connection c;
    OpenForOperation(c);
    return DeleteOn(c, id);
}

bool MRecordBase::LoadRecord(int id, TRecordData* record) {
    sqldb::Connection c;
    OpenForOperation(c);
    return LoadOn(c, id, record);
}

int MRecordBase::AddRecordInSession(TRecordData* record) { return AddOn(session, record); }
bool MRecordBase::UpdateRecordInSession(int id, const TRecordData* record) { return UpdateOn(session, id, record); }
bool MRecordBase::DeleteRecordInSession(int id) { return DeleteOn(session, id); }
bool MRecordBase::LoadRecordInSession(int id, TRecordData* record) { return LoadOn(session, id, record); }

int MRecordBase::AddOn(sqldb::Connection& c, TRecordData* record) {
    if (!record || !c.IsOpen()) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    // The row and the new last id go in together: a row whose id the file does not record would make
    // every later add collide with it. Inside a caller's transaction a savepoint does the same.
    const bool outer = !c.InTransaction();
    if (c.Exec(outer ? "begin immediate;" : "savepoint add_case;") != SQLITE_OK) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    auto rollback = [&] {
        if (outer) c.Exec("rollback;");
        else {
            c.Exec("rollback to add_case;");
            c.Exec("release add_case;");
        }
    };
    // Another program on the same file may have added cases since we read the last id.
    long long stored = 0;
    TContentValues rows;
    if (c.Query(kSqlReadLastId, {}, rows) == SQLITE_OK && !rows.empty())
        stored = std::max(0LL, text::parseInt(rows[0]["primaryId"]).value_or(0));
    const long long last = std::max<long long>(primaryId, stored);
    // Ids are 32-bit in every reader of the file: past the largest one there is no id to give.
    if (last >= INT_MAX) {
        rollback();
        lastMessage = kNoMoreIds;
        return -1;
    }
    const int newId = static_cast<int>(last) + 1;
    record->id = newId;

    if (c.Exec(kSqlInsertCase, BuildValues(*record)) != SQLITE_OK) {
        rollback();
        lastMessage = "无法保存案例！";
        return -1;
    }
    if (c.Exec(kSqlStoreLastId, {TSqlValue::Int(newId)}) != SQLITE_OK) {
        rollback();
        lastMessage = "无法更新主键id！";
        return -1;
    }
    if (c.Exec(outer ? "commit;" : "release add_case;") != SQLITE_OK) {
        rollback();
        lastMessage = "无法保存案例！";
        return -1;
    }
    primaryId = newId;
    return newId;
}

bool MRecordBase::UpdateOn(sqldb::Connection& c, int id, const TRecordData* record) {
    if (!record) {
        lastMessage = "无法修改案例！";
        return false;
    }
    std::vector<TSqlValue> values = BuildValues(*record);
    values.erase(values.begin());  // the id column never changes
    values.push_back(TSqlValue::Int(id));
    if (c.Exec(kSqlUpdateCase, values) != SQLITE_OK) {
        lastMessage = "无法修改案例！";
        return false;
    }
    return true;
}

bool MRecordBase::DeleteOn(sqldb::Connection& c, int id) {
    if (c.Exec(kSqlDeleteCase, {TSqlValue::Int(id)}) != SQLITE_OK) {
        lastMessage = "无法删除案例！";
        return false;
    }
    return true;
}

bool MRecordBase::LoadOn(sqldb::Connection& c, int id, TRecordData* record) {
    if (!record) return false;
    sqlite3_stmt* stmt = c.Cached(kSqlLoadCase);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return false;
    }
    TContentValues rows;
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(id)});
    if (rc == SQLITE_OK) rc = sqldb::StepRows(stmt, rows);
    sqlite3_reset(stmt);
    if (rc != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    if (rows.empty()) return false;
    StringsToRecord(RowToStrings(rows[0]), record);
    return true;
}

// ---- Sessions ----

int MRecordBase::OpenSession() {
    CloseSession();
    if (dbPath.empty()) return SQLITE_CANTOPEN;
    return session.Open(dbPath, false);
}

void MRecordBase::CloseSession() { session.Close(); }

// ---- Categories ----

bool MRecordBase::ReadCategories(std::vector<std::string>& list) {
    sqldb::Connection c;
    OpenForOperation(c);
    TContentValues rows;
    if (c.Query(kSqlReadCategories, {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    if (rows.empty()) return false;
    SplitWords(text::toUtf8Guess(rows[0]["className"]), list);
    return true;
}

bool MRecordBase::WriteCategories(const std::vector<std::string>& list) {
    sqldb::Connection c;
    OpenForOperation(c);
    if (c.Exec(kSqlWriteCategories, {TSqlValue::Text(joinWords(list))}) != SQLITE_OK) {
        lastMessage = "无法更新案例类别！";
        return false;
    }
    return true;
}

bool MRecordBase::AddCategory(const std::string& name) {
    std::vector<std::string> list;
    if (!ReadCategories(list)) return false;
    for (const auto& n : list) {
        if (text::sameText(n, name)) {
            lastMessage = "数据库已经有这个类别！";
            return false;
        }
    }
    list.push_back(name);
    return WriteCategories(list);
}

// ---- Names and remark files ----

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
            size_t len = std::min(seqLength(static_cast<unsigned char>(out[i])), out.size() - i);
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

bool MRecordBase::SanitizeRecord(TRecordData* record) {
    if (!record) return false;
    SanitizeText(record->addrName, 150);
    SanitizeText(record->className, 10);
    if (!SanitizeText(record->name, 10)) return false;
    std::string old = RemarkFilePath(record->remarkFile);
    std::error_code ec;
    if (!old.empty() && fs::exists(old, ec)) fs::remove(old, ec);
    MakeRemarkFileName(record, record->remarkFile);
    return true;
}

std::string MRecordBase::MakeRemarkFileName(const TRecordData* record, std::string& stem) const {
    if (!record) return stem;
    // A cleaned name has no path separators; a name that skipped the cleaning must not gain a folder.
    std::string name;
    for (char ch : record->name)
        if (ch != '/' && ch != '\\' && ch != '\0') name += ch;
    const std::string plain = name + strfmt("_%04d%02d%02d%02d%02d", record->date[0], record->date[1],
                                            record->date[2], record->date[3], record->date[4]);
    std::string candidate = plain;
    std::error_code ec;
    for (int n = 0; fs::exists(RemarkFilePath(candidate), ec); ++n) candidate = plain + strfmt("_%d", n);
    stem = candidate;
    return stem;
}

bool MRecordBase::IsPlainStem(const std::string& stem) {
    return !stem.empty() && stem.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string MRecordBase::RemarkFilePath(const std::string& stem) const {
    if (!IsPlainStem(stem)) return {};
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    return strfmt("%s%s_f/%s.rtf", folder.c_str(), kRecordBaseName, stem.c_str());
}

void MRecordBase::EraseLegacyCategories() {
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    IniFile(folder + "dat/zdinit.ini").EraseSection("classes");
}

// ---- Row layout ----

std::string MRecordBase::AddrIndText(const TRecordData& r) {
    std::string s = strfmt("%d %d", r.iProv, r.iCity);
    for (int k = 0; k < 5 && r.index[k] != -1; ++k) s += strfmt(" %d", r.index[k]);
    return s;
}

std::string MRecordBase::AddrNumText(const TRecordData& r) {
    return strfmt("%1.6f %1.6f 8", static_cast<double>(r.fLong), static_cast<double>(r.fLat));
}

std::vector<TSqlValue> MRecordBase::BuildValues(const TRecordData& r) {
    return {
        TSqlValue::Int(r.id),
        TSqlValue::Text(r.name),
        TSqlValue::Int(r.bMale ? 1 : 0),
        TSqlValue::Text(r.className),
        TSqlValue::Int(r.date[0]),
        TSqlValue::Text(strfmt("%d %d %d %d", r.date[1], r.date[2], r.date[3], r.date[4])),
        TSqlValue::Text(strfmt("%d %d", r.bLunar ? 1 : 0, r.bLeap ? 1 : 0)),
        TSqlValue::Text(AddrIndText(r)),
        TSqlValue::Text(r.addrName),
        TSqlValue::Text(AddrNumText(r)),
        TSqlValue::Text(r.remarkFile),
        TSqlValue::Text(strfmt("%d", r.iPanShi + 256 * r.iPanStyle)),
        TSqlValue::Text(" "),
        TSqlValue::Text(r.remarkText),
    };
}

std::vector<std::string> MRecordBase::RowToStrings(const TMapValue& row) {
    std::vector<std::string> out;
    out.reserve(14);
    for (const auto& name : ColumnNames()) {
        auto it = row.find(name);
        out.push_back(it == row.end() ? std::string() : it->second);
    }
    return out;
}

void MRecordBase::SplitWords(std::string s, std::vector<std::string>& words) {
    words.clear();
    for (;;) {
        size_t pos = s.find(' ');
        if (pos == std::string::npos || pos == 0) break;
        words.push_back(s.substr(0, pos));
        s.erase(0, pos + 1);
    }
    if (!s.empty()) words.push_back(std::move(s));
}

void MRecordBase::StringsToRecord(const std::vector<std::string>& in, TRecordData* r) {
    if (!r) return;
    auto col = [&](size_t i) -> std::string { return i < in.size() ? in[i] : std::string(); };
    // The file is UTF-8; text a foreign program stored in GBK still reads.
    auto textCol = [&](size_t i) { return text::toUtf8Guess(col(i)); };
    std::vector<std::string> w;

    r->id = text::toIntDef(col(0), 0);
    r->name = text::cutGbk(textCol(1), 20);

    const std::string sex = col(2);
    r->bMale = sex.empty() ? 1 : (text::toIntDef(sex, 1) == 1 ? 1 : 0);

    r->className = textCol(3);
    if (r->className.empty()) r->className = kDefaultClass;

    r->date[0] = toInt16(text::toIntDef(col(4), 1900));
    SplitWords(col(5), w);
    for (size_t k = 0; k < 4; ++k) r->date[k + 1] = toInt16(k < w.size() ? text::toIntDef(w[k], 1) : 1);

    SplitWords(col(6), w);
    r->bLunar = (!w.empty() && text::toIntDef(w[0], 1) == 1) ? 1 : 0;
    r->bLeap = (w.size() > 1 && text::toIntDef(w[1], 1) == 1) ? 1 : 0;

    SplitWords(col(7), w);
    r->iProv = toInt16(!w.empty() ? text::toIntDef(w[0], 0) : 0);
    r->iCity = toInt16(w.size() > 1 ? text::toIntDef(w[1], 0) : 0);
    for (size_t k = 0; k < 5; ++k) r->index[k] = k + 2 < w.size() ? text::toIntDef(w[k + 2], -1) : -1;

    r->addrName = text::cutGbk(textCol(8), 300);

    SplitWords(col(9), w);
    r->fLong = fileCoordinate(!w.empty() ? text::toFloatDef(w[0], 120.0) : 120.0);
    r->fLat = fileCoordinate(w.size() > 1 ? text::toFloatDef(w[1], 30.0) : 30.0);

    r->remarkFile = textCol(10);
    if (r->remarkFile.empty()) r->remarkFile = " ";

    const int v = text::toIntDef(col(11), 0);
    r->iPanShi = static_cast<uint8_t>((v & 0xFF) % 3);
    r->iPanStyle = static_cast<uint8_t>((v >> 8) & 1);

    r->remarkText = textCol(13);
    if (r->remarkText.empty()) r->remarkText = kDefaultRemark;
}
