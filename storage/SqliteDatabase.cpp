#include "storage/SqliteDatabase.h"

#include <fcntl.h>
#include <unistd.h>

namespace sqlite {

void Statement::bind(int index, double value) { sqlite3_bind_double(_statement.get(), index, value); }
void Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(_statement.get(), index, static_cast<sqlite3_int64>(value));
}
void Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text64(_statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void Statement::bindBlob(int index, const Bytes& bytes) {
  // A zero-length blob, not NULL, for no bytes.
  sqlite3_bind_blob64(_statement.get(), index, bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                      bytes.size(), SQLITE_TRANSIENT);
}
void Statement::bindNull(int index) { sqlite3_bind_null(_statement.get(), index); }

int Statement::step() { return sqlite3_step(_statement.get()); }

bool Statement::run() {
  int result = SQLITE_ROW;
  while (result == SQLITE_ROW) result = step();
  reset();
  return result == SQLITE_DONE;
}

void Statement::reset() {
  sqlite3_reset(_statement.get());
  sqlite3_clear_bindings(_statement.get());
}

int Statement::columnCount() const { return sqlite3_column_count(_statement.get()); }
int Statement::columnType(int index) const { return sqlite3_column_type(_statement.get(), index); }
double Statement::columnDouble(int index) const { return sqlite3_column_double(_statement.get(), index); }
std::int64_t Statement::columnInteger(int index) const { return sqlite3_column_int64(_statement.get(), index); }
Bytes Statement::columnBlob(int index) const {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(_statement.get(), index));
  const auto length = static_cast<std::size_t>(sqlite3_column_bytes(_statement.get(), index));
  return bytes ? Bytes(bytes, bytes + length) : Bytes();
}

std::string Statement::columnText(int index) const {
  const auto* text = sqlite3_column_text(_statement.get(), index);
  const auto length = static_cast<std::size_t>(sqlite3_column_bytes(_statement.get(), index));
  return text ? std::string(reinterpret_cast<const char*>(text), length) : std::string();
}

Database::Database(const std::filesystem::path& path) {
  // Made private first: SQLite gives its -wal and -shm files the same mode.
  int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (made >= 0) ::close(made);
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    _openError = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return;
  }
  _db.reset(db);
}

bool Database::execute(const char* sql) {
  return _db && sqlite3_exec(_db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement Database::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (!_db || sqlite3_prepare_v3(_db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    return Statement();
  }
  return Statement(statement);
}

std::string Database::errorMessage() const { return _db ? sqlite3_errmsg(_db.get()) : _openError; }

int Database::userVersion() {
  Statement query = prepare("PRAGMA user_version");
  if (!query.isValid() || query.step() != SQLITE_ROW) return -1;
  return static_cast<int>(query.columnInteger(0));
}

std::int64_t Database::changes() const { return _db ? sqlite3_changes64(_db.get()) : 0; }
std::int64_t Database::lastInsertRowId() const { return _db ? sqlite3_last_insert_rowid(_db.get()) : 0; }

bool Database::backupTo(const std::filesystem::path& path, std::string& error) {
  if (!_db) {
    error = errorMessage();
    return false;
  }
  Database target(path);
  if (!target.isOpen()) {
    error = target.errorMessage();
    return false;
  }
  sqlite3_backup* backup = sqlite3_backup_init(target._db.get(), "main", _db.get(), "main");
  if (!backup) {
    error = target.errorMessage();
    return false;
  }
  // Whole steps of pages, so that writers between steps wait only briefly.
  int result = SQLITE_OK;
  while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED) {
    result = sqlite3_backup_step(backup, 256);
    if (result == SQLITE_BUSY || result == SQLITE_LOCKED) sqlite3_sleep(20);
  }
  sqlite3_backup_finish(backup);
  if (result != SQLITE_DONE) error = sqlite3_errstr(result);
  return result == SQLITE_DONE;
}

}  // namespace sqlite
