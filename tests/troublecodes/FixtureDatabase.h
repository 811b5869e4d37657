// Small trouble-code databases made by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct FixtureRow {
  std::string code, manufacturer, summary;
};

// Runs SQL on the database file, creating it when missing; throws on failure.
void runSql(const std::filesystem::path& path, const std::string& sql);

// The shipped table with columns of other names and one more column, so that a
// look-up that reads by name instead of by position finds nothing. Rows go in in order.
void makeFixtureDatabase(const std::filesystem::path& path, const std::vector<FixtureRow>& rows);

// P0301 three times (Generic, Ford, Honda, in that order); nothing for P0420.
void makeThreeRowFixture(const std::filesystem::path& path);

std::string fileContent(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
