#include "sensors/TroubleCodeDatabase.h"

#include <sqlite3.h>

#include <exception>
#include <system_error>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

// Columns are read by position: 1 code, 3 manufacturer, 4 summary.
constexpr int kCodeColumn = 1;
constexpr int kManufacturerColumn = 3;
constexpr int kSummaryColumn = 4;

std::string columnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};  // NULL, or out of memory
  auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  return std::string(reinterpret_cast<const char*>(text), length);
}

std::vector<TroubleCodeEntry> fallbackEntries(const std::string& code) {
  return {TroubleCodeEntry{code, TroubleCodeDatabase::kUnknownManufacturer, TroubleCodeDatabase::kUnknownSummary}};
}

// A partial copy must never become the copy that is kept for good: write the whole
// file next to its place first and only then link it in, refusing an existing file.
void installCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto bytes = readFile(source);
  if (!bytes) {
    LOG_ERROR("Cannot read %s", source.c_str());
    return;
  }
  if (!writeNewFileAtomically(target, std::string(bytes->begin(), bytes->end())))
    LOG_ERROR("Cannot copy %s to %s", source.c_str(), target.c_str());
}

}  // namespace

TroubleCodeDatabase::TroubleCodeDatabase(std::filesystem::path troubleCodeDBPath)
    : _troubleCodeDBPath(std::move(troubleCodeDBPath)) {}

TroubleCodeDatabase TroubleCodeDatabase::loadTroubleCodeDatabase() {
  auto documents = paths::documentsFolder();
  if (!documents) {
    LOG_ERROR("No documents folder for %s", kTroubleCodeDatabaseFilename);
    return TroubleCodeDatabase({});
  }
  auto path = *documents / kTroubleCodeDatabaseFilename;
  std::error_code error;
  // symlink_status: a dangling link is there too, and is left alone like any file.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    installCopy(paths::resourceFolder() / kTroubleCodeDatabaseFilename, path);
  return TroubleCodeDatabase(path);
}

std::vector<TroubleCodeEntry> TroubleCodeDatabase::entriesForTroubleCode(const std::string& code) const {
  // An empty name would make SQLite open a private temporary database.
  if (_troubleCodeDBPath.empty()) return fallbackEntries(code);

  std::vector<TroubleCodeEntry> entries;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(_troubleCodeDBPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    LOG_ERROR("Cannot open %s: %s", _troubleCodeDBPath.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return fallbackEntries(code);
  }
  sqlite3_stmt* statement = nullptr;
  try {
    if (sqlite3_prepare_v2(db, "SELECT * FROM dtc_diagnostictroublecode WHERE code = ?1", -1, &statement, nullptr) !=
        SQLITE_OK) {
      LOG_ERROR("Cannot query %s: %s", _troubleCodeDBPath.c_str(), sqlite3_errmsg(db));
    } else if (sqlite3_column_count(statement) <= kSummaryColumn) {
      // Reading a column past the last one is undefined in SQLite.
      LOG_ERROR("%s has too few columns", _troubleCodeDBPath.c_str());
    } else if (sqlite3_bind_text64(statement, 1, code.data(), code.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
               SQLITE_OK) {  // the whole text, embedded NULs included; too long a text matches nothing
      while (sqlite3_step(statement) == SQLITE_ROW)
        entries.push_back(TroubleCodeEntry{columnText(statement, kCodeColumn),
                                           columnText(statement, kManufacturerColumn),
                                           columnText(statement, kSummaryColumn)});
    }
  } catch (const std::exception& e) {
    LOG_EXCEPTION(e);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  if (entries.empty()) return fallbackEntries(code);
  return entries;
}
