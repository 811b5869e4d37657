/*
 * Builds small SQLite files for the tests and reads or writes whole files. makeFixtureDatabase()
 * creates the table through runSql(), then opens the file again and inserts the rows with one
 * prepared statement. Each function that uses SQLite closes its handle before it throws, so a
 * failed fixture leaves no connection open.
 */
#include "tests/troublecodes/FixtureDatabase.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

void runSql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* message = nullptr;
  // A failed open passes its own code on as the result, so one check at the end covers both steps.
  int ran = opened == SQLITE_OK ? sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) : opened;
  // Copied into a string here because the next two calls free the memory behind both sources.
  std::string error = message ? message : (db ? sqlite3_errmsg(db) : "out of memory");
  sqlite3_free(message);
  // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
  sqlite3_close(db);
  if (ran != SQLITE_OK) throw std::runtime_error(path.string() + ": " + error);
}

void makeFixtureDatabase(const std::filesystem::path& path, const std::vector<FixtureRow>& rows) {
  // There is no IF NOT EXISTS: a file that already has the table makes runSql() throw, so each
  // fixture needs a fresh path.
  runSql(path,
         "CREATE TABLE dtc_diagnostictroublecode (serial INTEGER PRIMARY KEY, code TEXT, area TEXT,"
         " maker TEXT, meaning TEXT, remark TEXT)");
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO dtc_diagnostictroublecode (code, area, maker, meaning, remark)"
                     " VALUES (?, 'area', ?, ?, 'remark')",
                     -1, &insert, nullptr);
  // The pointer stays null when the statement cannot be prepared, for example when the table is
  // missing.
  if (insert == nullptr) {
    sqlite3_close(db);
    throw std::runtime_error("cannot prepare fixture rows in " + path.string());
  }
  for (const auto& row : rows) {
    // Parameters count from 1 and skip the fixed texts: 1 is code, 2 is maker, 3 is meaning.
    // serial is left out, so SQLite numbers the rows 1, 2, 3 in the order given.
    sqlite3_bind_text(insert, 1, row.code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, row.manufacturer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, row.summary.c_str(), -1, SQLITE_TRANSIENT);
    int stepped = sqlite3_step(insert);
    // The statement must be reset before the next row can be bound; the step's result is already
    // saved for the check below.
    sqlite3_reset(insert);
    if (stepped != SQLITE_DONE) {
      sqlite3_finalize(insert);
      sqlite3_close(db);
      throw std::runtime_error("cannot insert fixture row " + row.code);
    }
  }
  // Finalized first, because sqlite3_close() refuses to close a connection that still has a
  // statement.
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

void makeThreeRowFixture(const std::filesystem::path& path) {
  // The P0171 row sits between the P0301 rows, so a look-up has to filter by code and cannot just
  // take neighbouring rows.
  makeFixtureDatabase(path, {{"P0301", "Generic", "Cylinder 1 misfire detected"},
                             {"P0171", "Generic", "Mixture too lean, bank 1"},
                             {"P0301", "Ford", "Ford's reading of cylinder 1 misfire"},
                             {"P0301", "Honda", "Honda's reading of cylinder 1 misfire"}});
}

std::string fileContent(const std::filesystem::path& path) {
  // Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened reads as
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}
