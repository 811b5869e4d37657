// A SQLite connection and its prepared statements, each closed with its owner. Values
// reach SQL only as bound parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Bytes.h"

namespace sqlite {

class Statement {
 public:
  Statement() = default;
  bool isValid() const { return _statement != nullptr; }

  // Parameters count from 1.
  void bind(int index, double value);
  void bind(int index, std::int64_t value);
  void bind(int index, std::string_view text);
  void bindBlob(int index, const Bytes& bytes);
  void bindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Steps to the end and makes the statement ready for new parameters; true when done.
  bool run();
  void reset();

  int columnCount() const;
  int columnType(int index) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
  double columnDouble(int index) const;
  std::int64_t columnInteger(int index) const;
  Bytes columnBlob(int index) const;
  std::string columnText(int index) const;

 private:
  friend class Database;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  explicit Statement(sqlite3_stmt* statement) : _statement(statement) {}
  std::unique_ptr<sqlite3_stmt, Finalize> _statement;
};

class Database {
 public:
  // Opens (or makes, mode 0600) the file; none is open afterwards when it fails
  // (errorMessage says why).
  explicit Database(const std::filesystem::path& path);
  bool isOpen() const { return _db != nullptr; }
  // Runs SQL text of the program's own (never built from data); true when it succeeded.
  bool execute(const char* sql);
  // A prepared statement; not valid when the SQL is refused.
  Statement prepare(const char* sql);
  std::string errorMessage() const;
  int userVersion();
  // Rows changed by the last statement, and the row id it inserted last.
  std::int64_t changes() const;
  std::int64_t lastInsertRowId() const;
  // An online copy of the whole database into a new file (mode 0600); true when complete.
  bool backupTo(const std::filesystem::path& path, std::string& error);

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> _db;
  std::string _openError;
};

}  // namespace sqlite
