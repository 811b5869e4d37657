#include "tools/drivanta-server/SqliteSyncStore.h"

#include <chrono>

#include "tools/drivanta-server/SyncSchema.h"

namespace syncstore {
namespace {

std::int64_t secondsNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::filesystem::path sqliteFileIn(const std::filesystem::path& dataFolder) { return dataFolder / "drivanta-server.db"; }

SqliteSyncStore::SqliteSyncStore(const std::filesystem::path& file) : _db(file) {
  if (!_db.isOpen()) throw StoreError("cannot open the database " + file.string() + ": " + _db.errorMessage());
  // WAL: readers never wait for the writer; NORMAL sync is durable at each checkpoint and
  // never corrupts. Foreign keys hold the car and upload rows together.
  for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
                              "PRAGMA busy_timeout=5000"}) {
    if (!_db.execute(setting)) throw StoreError("cannot set up the database: " + _db.errorMessage());
  }
  migrate();
}

void SqliteSyncStore::migrate() {
  const auto& list = syncschema::migrations();
  int current = _db.userVersion();
  int newest = list.empty() ? 0 : list.back().version;
  if (current > newest) {
    throw StoreError("the database is of version " + std::to_string(current) + ", newer than this server (" +
                     std::to_string(newest) + ")");
  }
  for (const auto& migration : list) {
    if (migration.version <= current) continue;
    bool done = inTransaction([&] {
      for (const char* statement : migration.statements) {
        if (!_db.execute(syncschema::forEngine(statement, syncschema::Engine::Sqlite).c_str())) return false;
      }
      // The version is the program's own number, never outside text.
      return _db.execute(("PRAGMA user_version=" + std::to_string(migration.version)).c_str());
    });
    if (!done) {
      throw StoreError("cannot bring the database to version " + std::to_string(migration.version) + ": " +
                       _db.errorMessage());
    }
  }
}

sqlite::Statement SqliteSyncStore::prepared(const char* sql) {
  auto statement = _db.prepare(sql);
  if (!statement.isValid()) throw StoreError(std::string("the database refused a statement: ") + _db.errorMessage());
  return statement;
}

template <typename Work>
bool SqliteSyncStore::inTransaction(Work work) {
  if (!_db.execute("BEGIN IMMEDIATE")) return false;
  bool ok = false;
  try {
    ok = work();
  } catch (...) {
    _db.execute("ROLLBACK");
    throw;
  }
  if (ok && _db.execute("COMMIT")) return true;
  _db.execute("ROLLBACK");
  return false;
}

bool SqliteSyncStore::addUser(const std::string& name, const std::string& passwordHash, const std::string& email) {
  std::lock_guard<std::mutex> hold(_lock);
  auto insert = prepared("INSERT INTO users (name, password_hash, email, created_at) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (name) DO NOTHING");
  insert.bind(1, name);
  insert.bind(2, passwordHash);
  insert.bind(3, email);
  insert.bind(4, secondsNow());
  if (!insert.run()) throw StoreError("cannot add the user: " + _db.errorMessage());
  return _db.changes() == 1;
}

std::optional<User> SqliteSyncStore::userNamed(const std::string& name) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT id, password_hash FROM users WHERE name = ?");
  query.bind(1, name);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return User{query.columnInteger(0), query.columnText(1)};
}

AddCarsResult SqliteSyncStore::addCars(std::int64_t userID, const std::vector<Car>& cars) {
  std::lock_guard<std::mutex> hold(_lock);
  AddCarsResult result = AddCarsResult::Added;
  bool done = inTransaction([&] {
    auto owner = prepared("SELECT cars.user_id FROM car_ids JOIN cars ON cars.id = car_ids.car WHERE car_ids.car_id = ?");
    auto addCar = prepared("INSERT INTO cars (user_id, name, year, make, model, created_at) VALUES (?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT (user_id, name, year, make, model) DO NOTHING");
    auto findCar = prepared("SELECT id FROM cars WHERE user_id = ? AND name = ? AND year = ? AND make = ? AND model = ?");
    auto addID = prepared("INSERT INTO car_ids (car_id, car) VALUES (?, ?)");
    for (const auto& car : cars) {
      owner.bind(1, car.carID);
      int found = owner.step();
      std::int64_t ownerID = found == SQLITE_ROW ? owner.columnInteger(0) : 0;
      owner.reset();
      if (found == SQLITE_ROW) {
        if (ownerID != userID) {
          result = AddCarsResult::CarIDOfAnotherUser;
          return false;
        }
        continue;  // sent again: already known
      }
      addCar.bind(1, userID);
      addCar.bind(2, car.name);
      addCar.bind(3, car.year);
      addCar.bind(4, car.make);
      addCar.bind(5, car.model);
      addCar.bind(6, secondsNow());
      if (!addCar.run()) return false;
      findCar.bind(1, userID);
      findCar.bind(2, car.name);
      findCar.bind(3, car.year);
      findCar.bind(4, car.make);
      findCar.bind(5, car.model);
      if (findCar.step() != SQLITE_ROW) return false;
      std::int64_t carRow = findCar.columnInteger(0);
      findCar.reset();
      addID.bind(1, car.carID);
      addID.bind(2, carRow);
      if (!addID.run()) return false;
    }
    return true;
  });
  if (!done && result == AddCarsResult::Added) throw StoreError("cannot add the cars: " + _db.errorMessage());
  return result;
}

std::vector<Car> SqliteSyncStore::carsOf(std::int64_t userID) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared(
      "SELECT (SELECT MIN(car_id) FROM car_ids WHERE car_ids.car = cars.id), name, year, make, model "
      "FROM cars WHERE user_id = ? ORDER BY id");
  query.bind(1, userID);
  std::vector<Car> cars;
  while (query.step() == SQLITE_ROW) {
    cars.push_back({query.columnText(0), query.columnText(1), query.columnText(2), query.columnText(3),
                    query.columnText(4)});
  }
  return cars;
}

std::optional<std::int64_t> SqliteSyncStore::carOfUser(std::int64_t userID, const std::string& carID) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT cars.id FROM car_ids JOIN cars ON cars.id = car_ids.car "
                        "WHERE car_ids.car_id = ? AND cars.user_id = ?");
  query.bind(1, carID);
  query.bind(2, userID);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return query.columnInteger(0);
}

UploadResult SqliteSyncStore::storeUpload(std::int64_t car, const std::string& sha256, const Bytes& body,
                                          const std::vector<Reply>& replies) {
  std::lock_guard<std::mutex> hold(_lock);
  UploadResult result = UploadResult::Stored;
  bool done = inTransaction([&] {
    auto insert = prepared("INSERT INTO uploads (car, sha256, body, received_at) VALUES (?, ?, ?, ?) "
                           "ON CONFLICT (car, sha256) DO NOTHING");
    insert.bind(1, car);
    insert.bind(2, sha256);
    insert.bindBlob(3, body);
    insert.bind(4, secondsNow());
    if (!insert.run()) return false;
    if (_db.changes() == 0) {
      result = UploadResult::AlreadyStored;
      return true;
    }
    std::int64_t upload = _db.lastInsertRowId();
    auto addReply = prepared("INSERT INTO replies (upload, position, car, time, service, pid, data, latitude, longitude) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto addMeasurement = prepared(
        "INSERT INTO measurements (upload, position, item, car, time, pid, name, value, text, unit, latitude, longitude) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::int64_t position = 0;
    for (const auto& reply : replies) {
      addReply.bind(1, upload);
      addReply.bind(2, position);
      addReply.bind(3, car);
      addReply.bind(4, reply.time);
      addReply.bind(5, static_cast<std::int64_t>(reply.service));
      addReply.bind(6, static_cast<std::int64_t>(reply.pid));
      if (reply.data) addReply.bindBlob(7, *reply.data);
      else addReply.bindNull(7);
      addReply.bind(8, reply.latitude);
      addReply.bind(9, reply.longitude);
      if (!addReply.run()) return false;
      std::int64_t item = 0;
      for (const auto& measurement : reply.measurements) {
        addMeasurement.bind(1, upload);
        addMeasurement.bind(2, position);
        addMeasurement.bind(3, item++);
        addMeasurement.bind(4, car);
        addMeasurement.bind(5, reply.time);
        addMeasurement.bind(6, static_cast<std::int64_t>(reply.pid));
        addMeasurement.bind(7, measurement.name);
        if (measurement.value) addMeasurement.bind(8, *measurement.value);
        else addMeasurement.bindNull(8);
        addMeasurement.bind(9, measurement.text);
        addMeasurement.bind(10, measurement.unit);
        addMeasurement.bind(11, reply.latitude);
        addMeasurement.bind(12, reply.longitude);
        if (!addMeasurement.run()) return false;
      }
      ++position;
    }
    return true;
  });
  if (!done) throw StoreError("cannot store the upload: " + _db.errorMessage());
  return result;
}

void SqliteSyncStore::addSession(const std::string& tokenHash, std::int64_t userID, std::int64_t expiresAt,
                                 std::int64_t now) {
  std::lock_guard<std::mutex> hold(_lock);
  bool done = inTransaction([&] {
    auto expired = prepared("DELETE FROM sessions WHERE expires_at <= ?");
    expired.bind(1, now);
    auto insert = prepared("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)");
    insert.bind(1, tokenHash);
    insert.bind(2, userID);
    insert.bind(3, expiresAt);
    return expired.run() && insert.run();
  });
  if (!done) throw StoreError("cannot add the session: " + _db.errorMessage());
}

std::optional<std::int64_t> SqliteSyncStore::sessionUser(const std::string& tokenHash, std::int64_t now) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT user_id FROM sessions WHERE token_hash = ? AND expires_at > ?");
  query.bind(1, tokenHash);
  query.bind(2, now);
  if (query.step() != SQLITE_ROW) return std::nullopt;
  return query.columnInteger(0);
}

void SqliteSyncStore::removeSession(const std::string& tokenHash) {
  std::lock_guard<std::mutex> hold(_lock);
  auto remove = prepared("DELETE FROM sessions WHERE token_hash = ?");
  remove.bind(1, tokenHash);
  if (!remove.run()) throw StoreError("cannot remove the session: " + _db.errorMessage());
}

std::string SqliteSyncStore::userName(std::int64_t userID) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT name FROM users WHERE id = ?");
  query.bind(1, userID);
  return query.step() == SQLITE_ROW ? query.columnText(0) : std::string();
}

std::vector<Parameter> SqliteSyncStore::parametersOf(std::int64_t car) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT name, unit, pid, item, COUNT(*), MIN(time), MAX(time) FROM measurements "
                        "WHERE car = ? AND value IS NOT NULL GROUP BY name, unit, pid, item ORDER BY name, unit, pid, item");
  query.bind(1, car);
  std::vector<Parameter> parameters;
  while (query.step() == SQLITE_ROW) {
    parameters.push_back({query.columnText(0), query.columnText(1), static_cast<std::uint32_t>(query.columnInteger(2)),
                          query.columnInteger(3), query.columnInteger(4), query.columnDouble(5),
                          query.columnDouble(6)});
  }
  return parameters;
}

std::vector<Point> SqliteSyncStore::seriesOf(std::int64_t car, const std::string& name, double from, double to,
                                             std::int64_t limit) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT time, value FROM measurements WHERE car = ? AND name = ? AND value IS NOT NULL "
                        "AND time >= ? AND time <= ? ORDER BY time, upload, position, item LIMIT ?");
  query.bind(1, car);
  query.bind(2, name);
  query.bind(3, from);
  query.bind(4, to);
  query.bind(5, limit);
  std::vector<Point> points;
  while (query.step() == SQLITE_ROW) points.push_back({query.columnDouble(0), query.columnDouble(1)});
  return points;
}

std::vector<Trip> SqliteSyncStore::tripsOf(std::int64_t car, double maxPause) {
  std::lock_guard<std::mutex> hold(_lock);
  // Each reply starts a trip when the one before it is more than maxPause older; the
  // running count of starts numbers the trips.
  auto query = prepared(
      "SELECT MIN(time), MAX(time), COUNT(*) FROM ("
      "SELECT time, SUM(starts) OVER (ORDER BY time ROWS UNBOUNDED PRECEDING) AS trip FROM ("
      "SELECT time, CASE WHEN time - LAG(time) OVER (ORDER BY time) <= ? THEN 0 ELSE 1 END AS starts "
      "FROM replies WHERE car = ?) AS marked) AS numbered "
      "GROUP BY trip ORDER BY MIN(time)");
  query.bind(1, maxPause);
  query.bind(2, car);
  std::vector<Trip> trips;
  while (query.step() == SQLITE_ROW) {
    trips.push_back({query.columnDouble(0), query.columnDouble(1), query.columnInteger(2)});
  }
  return trips;
}

std::vector<CodeReply> SqliteSyncStore::codeRepliesOf(std::int64_t car) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT time, service, data, CASE WHEN data IS NULL THEN 1 ELSE 0 END FROM replies "
                        "WHERE car = ? AND service IN (3, 7, 10) ORDER BY time, upload, position");
  query.bind(1, car);
  std::vector<CodeReply> replies;
  while (query.step() == SQLITE_ROW) {
    OptionalBytes data;
    if (query.columnInteger(3) == 0) data = query.columnBlob(2);
    replies.push_back({query.columnDouble(0), static_cast<std::uint32_t>(query.columnInteger(1)), data});
  }
  return replies;
}

std::vector<ExportRow> SqliteSyncStore::exportRows(std::int64_t car, double from, double to, std::int64_t limit) {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = prepared("SELECT time, pid, name, value, CASE WHEN value IS NULL THEN 1 ELSE 0 END, text, unit, "
                        "latitude, longitude FROM measurements WHERE car = ? AND time >= ? AND time < ? "
                        "ORDER BY time, upload, position, item LIMIT ?");
  query.bind(1, car);
  query.bind(2, from);
  query.bind(3, to);
  query.bind(4, limit);
  std::vector<ExportRow> rows;
  while (query.step() == SQLITE_ROW) {
    std::optional<double> value;
    if (query.columnInteger(4) == 0) value = query.columnDouble(3);
    rows.push_back({query.columnDouble(0), static_cast<std::uint32_t>(query.columnInteger(1)), query.columnText(2),
                    value, query.columnText(5), query.columnText(6), query.columnDouble(7), query.columnDouble(8)});
  }
  return rows;
}

bool SqliteSyncStore::isHealthy() {
  std::lock_guard<std::mutex> hold(_lock);
  auto query = _db.prepare("SELECT 1");
  return query.isValid() && query.step() == SQLITE_ROW;
}

bool SqliteSyncStore::backupTo(const std::filesystem::path& file, std::string& error) {
  std::lock_guard<std::mutex> hold(_lock);
  return _db.backupTo(file, error);
}

}  // namespace syncstore
