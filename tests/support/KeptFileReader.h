// Another program reading the kept remark texts' file, as a database browser or a backup tool does: a
// read transaction held from its construction until LetGo, so the copy of the store's WAL into the
// file must wait for it. One that opens the file read-only could not copy anything in if it would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

struct KeptFileReader {
    sqlite3* db = nullptr;
    bool reading = false;  // the read transaction is held
    explicit KeptFileReader(const std::string& kept, bool readOnly = false) {
        EXPECT_EQ(sqlite3_open_v2(kept.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        // Its close copies nothing in: what the store owes is the store's to copy.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const int rc = sqlite3_exec(db, "begin; select count(*) from remark_text;", nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, SQLITE_OK);
        reading = rc == SQLITE_OK;
    }
    void LetGo() {
        if (!db) return;
        sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~KeptFileReader() { LetGo(); }
};
