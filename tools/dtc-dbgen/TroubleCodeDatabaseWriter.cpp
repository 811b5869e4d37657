/*
 * Turns trouble-code rows into an SQLite file in two stages. writeInto creates the table in a side
 * file and has insertRows fill it inside one transaction; writeTroubleCodeDatabase then moves that
 * file to its final name or deletes it. Errors travel as plain texts, where an empty string means
 * success, so each step runs just when the ones before it left the text empty.
 */
#include "tools/dtc-dbgen/TroubleCodeDatabaseWriter.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Columns by position: 0 id, 1 code, 2 system, 3 manufacturer, 4 summary.
constexpr const char* kSchema =
    "CREATE TABLE dtc_diagnostictroublecode ("
    " id INTEGER PRIMARY KEY,"
    " code TEXT NOT NULL,"
    " system TEXT NOT NULL,"
    " manufacturer TEXT NOT NULL,"
    " summary TEXT NOT NULL);"
    "CREATE INDEX dtc_diagnostictroublecode_code ON dtc_diagnostictroublecode (code);";

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Binds the rows to one prepared statement and numbers them from 1 in vector order. SQLITE_STATIC
// makes SQLite keep pointers instead of copies, which holds because rows outlives the statement.
// The statement is finalized on return, before writeInto closes the database.
std::string insertRows(sqlite3* db, const std::vector<TroubleCodeRow>& rows) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO dtc_diagnostictroublecode (id, code, system, manufacturer, summary)"
                         " VALUES (?1, ?2, ?3, ?4, ?5)",
                         -1, &raw, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::unique_ptr<sqlite3_stmt, FinalizeStatement> insert(raw);
  sqlite3_int64 id = 0;
  for (const auto& row : rows) {
    sqlite3_bind_int64(insert.get(), 1, ++id);
    sqlite3_bind_text(insert.get(), 2, row.code.c_str(), static_cast<int>(row.code.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 3, row.system.c_str(), static_cast<int>(row.system.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 4, row.manufacturer.c_str(), static_cast<int>(row.manufacturer.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert.get(), 5, row.summary.c_str(), static_cast<int>(row.summary.size()), SQLITE_STATIC);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return sqlite3_errmsg(db);
    sqlite3_reset(insert.get());
  }
  return {};
}

std::string writeInto(const std::string& path, const std::vector<TroubleCodeRow>& rows) {
  sqlite3* raw = nullptr;
  int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Takes ownership before the check, since a failed open usually still returns a handle that has
  // to be closed.
  std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  if (opened != SQLITE_OK) return raw ? sqlite3_errmsg(raw) : "out of memory";
  char* message = nullptr;
  auto exec = [&](const char* sql) -> std::string {
    if (sqlite3_exec(db.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return text;
  };
  // No rollback journal is needed: a failed build is deleted as a whole, not rolled back.
  std::string error = exec("PRAGMA journal_mode = OFF");
  if (error.empty()) error = exec(kSchema);
  if (error.empty()) error = exec("BEGIN");
  if (error.empty()) error = insertRows(db.get(), rows);
  if (error.empty()) error = exec("COMMIT");
  return error;
}

}  // namespace

std::string writeTroubleCodeDatabase(const std::string& path, const std::vector<TroubleCodeRow>& rows) {
  const std::string building = path + ".building";
  // A side file left by an interrupted run would make CREATE TABLE fail.
  std::remove(building.c_str());
  std::string error = writeInto(building, rows);
  if (error.empty() && std::rename(building.c_str(), path.c_str()) != 0) error = "cannot rename into " + path;
  if (!error.empty()) std::remove(building.c_str());
  return error;
}
