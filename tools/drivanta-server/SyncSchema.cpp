#include "tools/drivanta-server/SyncSchema.h"

namespace syncschema {

const std::vector<Migration>& migrations() {
  static const std::vector<Migration> list = {
      {1,
       {
           "CREATE TABLE users (id {serial}, name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL, "
           "email TEXT NOT NULL, created_at BIGINT NOT NULL)",
           // A car is its owner and its details: the same details sent under another car id
           // (a second phone that downloaded the list) name the same car.
           "CREATE TABLE cars (id {serial}, user_id BIGINT NOT NULL REFERENCES users(id), name TEXT NOT NULL, "
           "year TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL, created_at BIGINT NOT NULL, "
           "UNIQUE (user_id, name, year, make, model))",
           "CREATE TABLE car_ids (car_id TEXT PRIMARY KEY, car BIGINT NOT NULL REFERENCES cars(id))",
           // Each upload file as received, once per car and content.
           "CREATE TABLE uploads (id {serial}, car BIGINT NOT NULL REFERENCES cars(id), sha256 TEXT NOT NULL, "
           "body {bytes} NOT NULL, received_at BIGINT NOT NULL, UNIQUE (car, sha256))",
           // The replies of each upload, one row each, as the reply records hold them.
           "CREATE TABLE replies (upload BIGINT NOT NULL REFERENCES uploads(id), position INTEGER NOT NULL, "
           "car BIGINT NOT NULL REFERENCES cars(id), time DOUBLE PRECISION NOT NULL, service BIGINT NOT NULL, "
           "pid BIGINT NOT NULL, data {bytes}, latitude DOUBLE PRECISION NOT NULL, "
           "longitude DOUBLE PRECISION NOT NULL, PRIMARY KEY (upload, position))",
           "CREATE INDEX replies_by_car_time ON replies (car, time)",
           // The values of the service 01 replies, decoded once at the upload (metric units).
           "CREATE TABLE measurements (upload BIGINT NOT NULL, position INTEGER NOT NULL, item INTEGER NOT NULL, "
           "car BIGINT NOT NULL REFERENCES cars(id), time DOUBLE PRECISION NOT NULL, pid BIGINT NOT NULL, "
           "name TEXT NOT NULL, value DOUBLE PRECISION, text TEXT NOT NULL, unit TEXT NOT NULL, "
           "latitude DOUBLE PRECISION NOT NULL, longitude DOUBLE PRECISION NOT NULL, "
           "PRIMARY KEY (upload, position, item), FOREIGN KEY (upload, position) REFERENCES replies(upload, position))",
           "CREATE INDEX measurements_by_car_name_time ON measurements (car, name, time)",
       }},
      {2,
       {
           // The web view's logins: a hash of each session's token, never the token itself.
           "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL REFERENCES users(id), "
           "expires_at BIGINT NOT NULL)",
           "CREATE INDEX sessions_by_expiry ON sessions (expires_at)",
       }},
  };
  return list;
}

std::string forEngine(const char* statement, Engine engine) {
  const bool sqlite = engine == Engine::Sqlite;
  const std::pair<std::string, std::string> words[] = {
      {"{serial}", sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY"},
      {"{bytes}", sqlite ? "BLOB" : "BYTEA"},
  };
  std::string text = statement;
  for (const auto& [token, word] : words) {
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + word.size())) {
      text.replace(at, token.size(), word);
    }
  }
  return text;
}

}  // namespace syncschema
