// Program folders full of saved cases for the data-safety tests and benchmarks, and a snapshot of
// what a folder holds (rows without their ids, remark files by name) to compare before and after.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cases/CaseStore.h"
#include "platform/Format.h"

namespace case_fixtures {

// Case tables whose remark column computes 300 MB for every read, with the extra row of a store that
// has given out ids up to 8 (the rows are the caller's).
inline constexpr const char* kComputedRemarkTables =
    "create table case_data(id integer primary key,name char(20),sex integer,className char(20),dateY "
    "integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),addrNum char(40),"
    "remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText as (zeroblob(300000000)));"
    "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
    "insert into case_extra values (0,1000,8,'家人','birthData');";

// Birth date, time and sex of case i: every year of 1900..2019, month, day, hour and minute in turn.
inline void SpreadBirth(TRecordData& r, int i) {
    r.date[0] = static_cast<int16_t>(1900 + i % 120);
    r.date[1] = static_cast<int16_t>(1 + i % 12);
    r.date[2] = static_cast<int16_t>(1 + i % 28);
    r.date[3] = static_cast<int16_t>(i % 24);
    r.date[4] = static_cast<int16_t>(i % 60);
    r.bMale = static_cast<uint8_t>(i % 2);
}

// Case i named 人i, its remark 评语i in the remark file ri.
inline TRecordData RemarkedCase(int i) {
    TRecordData r;
    r.name = "人" + std::to_string(i);
    r.remarkFile = "r" + std::to_string(i);
    r.remarkText = "评语" + std::to_string(i);
    return r;
}

// Case i of a set named by tag: varied dates, places, categories and a remark with quotes and lines.
inline TRecordData MakeCase(int i, const std::string& tag) {
    static const char* const categories[] = {"家人", "亲戚朋友", "IT名人", "历史人物", "临时保存"};
    TRecordData r;
    r.name = tag + strfmt("%d", i);
    r.className = categories[i % 5];
    SpreadBirth(r, i);
    r.iProv = static_cast<int16_t>(i % 35);
    r.iCity = static_cast<int16_t>(i % 3);
    r.addrName = "某地" + std::to_string(i);
    r.fLong = 100.5f + static_cast<float>(i % 30);
    r.fLat = 20.25f + static_cast<float>(i % 20);
    r.iPanShi = static_cast<uint8_t>(i % 3);
    r.remarkText = strfmt("%s的评语 %d：命宫\"紫微\"\r\n第二行 it's", r.name.c_str(), i);
    return r;
}

// A database at <folder>dat/Terav.db with n cases of the tag and their remark files.
// With a remark writer each case also gets its remark file.
inline bool FillStore(const std::string& folder, int n, const std::string& tag,
                      const IRemarkWriter* remarkWriter = nullptr) {
    std::filesystem::create_directories(folder + "dat");
    std::filesystem::create_directories(folder + "Terav_f");
    setenv("TERAV_HOME", folder.c_str(), 1);
    MRecordBase store(remarkWriter);
    if (store.Open(folder + "dat/Terav.db", false) != 0) return false;
    std::vector<TRecordData> records;
    std::set<std::string> stems;
    for (int i = 0; i < n; ++i) {
        TRecordData r = MakeCase(i, tag);
        store.MakeRemarkFileName(&r, r.remarkFile);
        records.push_back(std::move(r));
    }
    return store.AddRecords(records) == n && store.RebuildRemarkFiles();
}

struct StoreState {
    bool opened = false;
    std::string integrity;                      // "ok" for a sound file
    std::multiset<std::string> rows;            // every column but id
    std::map<std::string, std::string> remarks; // remark file name -> bytes
    long long lastId = -1;
};

inline StoreState ReadState(const std::string& folder) {
    StoreState s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((folder + "dat/Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        s.opened = true;
        auto each = [&](const char* sql, auto&& row) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
            while (sqlite3_step(st) == SQLITE_ROW) row(st);
            sqlite3_finalize(st);
        };
        each("pragma integrity_check;", [&](sqlite3_stmt* st) {
            if (s.integrity.empty()) s.integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        });
        each("select name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,remarkFile,tag1,tag2,"
             "remarkText from case_data;",
             [&](sqlite3_stmt* st) {
                 std::string row;
                 for (int i = 0; i < 13; ++i) {
                     const unsigned char* t = sqlite3_column_text(st, i);
                     row += t ? reinterpret_cast<const char*>(t) : "<null>";
                     row += '\x1f';
                 }
                 s.rows.insert(row);
             });
        each("select primaryId from case_extra;", [&](sqlite3_stmt* st) { s.lastId = sqlite3_column_int64(st, 0); });
    }
    sqlite3_close(db);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder + "Terav_f", ec)) {
        if (e.path().extension() != ".rtf") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s.remarks[e.path().filename().string()] = bytes.str();
    }
    return s;
}

}  // namespace case_fixtures
