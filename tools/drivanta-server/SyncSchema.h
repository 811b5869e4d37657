// The sync server's tables, as one ordered list of versioned migrations that every
// database engine runs. The SQL is the subset SQLite and PostgreSQL share, with two
// words that differ spelled as tokens: {serial} (a row id the database assigns) and
// {bytes} (a byte string).
#pragma once

#include <string>
#include <vector>

namespace syncschema {

struct Migration {
  int version;  // 1, 2, 3 ... in order, never reused
  std::vector<const char*> statements;
};

const std::vector<Migration>& migrations();

enum class Engine { Sqlite, Postgresql };
// The statement with the engine's words in place of the tokens.
std::string forEngine(const char* statement, Engine engine);

}  // namespace syncschema
