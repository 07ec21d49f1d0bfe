// Why an SQLite call failed, in the user's words: SQLite's common result codes (a full disk, a locked,
// damaged, read-only or unopenable file, no memory) named in Chinese, with the system's cause where
// SQLite kept one; SQLite's own text only for the rest (an SQL error names the table or column).
#pragma once

#include <string>

struct sqlite3;

namespace sqldb {

// The last failure on the connection.
std::string Cause(sqlite3* db);
// The failure of a call that returned rc; db (may be null) gives SQLite's own text and the system's
// error number where they belong to that failure.
std::string Cause(int rc, sqlite3* db);

}  // namespace sqldb
