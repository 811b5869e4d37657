// Descriptions of diagnostic trouble codes from the SQLite file that ships with the
// application ("QuenmarshTroubleCodeDB.db", table dtc_diagnostictroublecode).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One explanation of one code: one row of the database.
struct TroubleCodeEntry {
  std::string code;
  std::string manufacturer;
  std::string summary;

  bool operator==(const TroubleCodeEntry&) const = default;
};

class TroubleCodeDatabase {
 public:
  static constexpr const char* kTroubleCodeDatabaseFilename = "QuenmarshTroubleCodeDB.db";
  static constexpr const char* kUnknownManufacturer = "Unknown";
  static constexpr const char* kUnknownSummary = "No description available, code not in database.";

  // Makes sure the database is in the documents folder, copying it from the resource
  // folder when it is not there yet; a copy already there is never replaced. Returns
  // the database at the documents path; when the copy failed or there is no documents
  // folder, its look-ups give the "Unknown" entry.
  static TroubleCodeDatabase loadTroubleCodeDatabase();

  explicit TroubleCodeDatabase(std::filesystem::path troubleCodeDBPath);

  const std::filesystem::path& troubleCodeDBPath() const { return _troubleCodeDBPath; }

  // Every row for the code in the order the database gives, never empty: the one
  // "Unknown" entry when the file is missing or unreadable or has no row. The code
  // is a bound parameter, so no text can change the query. Opens and closes the
  // file on each call; no handle stays open in between.
  std::vector<TroubleCodeEntry> entriesForTroubleCode(const std::string& code) const;

 private:
  std::filesystem::path _troubleCodeDBPath;
};
