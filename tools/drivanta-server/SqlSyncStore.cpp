/*
 * Keeps users, sessions, cars and uploads in SQL tables, and reads them back as the structs the
 * server works with. The constructor migrates the tables before any other call can run. Single
 * statements go through rowsOf(), while work of several statements leases one connection and runs
 * in inStoreTransaction(), so that it takes effect whole or not at all. Conflicts between servers
 * are settled by the inserts' ON CONFLICT clauses, not by locks in this class; the pool is its
 * only state.
 */
#include "tools/drivanta-server/SqlSyncStore.h"

#include <chrono>

#include "tools/drivanta-server/SyncSchema.h"

namespace syncstore {
namespace {

// Rows per INSERT: a few statements per upload, well inside every engine's parameter limit.
constexpr std::size_t kStoreRowsPerInsert = 100;

// Wall-clock time in whole seconds, so that times written by different servers, or before a
// restart, can be compared.
std::int64_t storeSecondsNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Runs work (which returns an optional) in a transaction: committed when the work gives a
// value, rolled back when it gives none or throws.
template <typename Work>
auto inStoreTransaction(SqlConnection& connection, bool exclusive, Work work) {
  // Begins outside the try: if this throws, no transaction is open and there is nothing to roll
  // back.
  if (exclusive) connection.beginExclusive();
  else connection.begin();
  try {
    auto result = work();
    // A commit that throws also lands in the catch below, so the connection is not left inside a
    // transaction.
    if (result) connection.commit();
    else connection.rollback();
    return result;
  } catch (...) {
    connection.rollback();
    throw;
  }
}

// Inserts rows of columns values each (one flat list), kStoreRowsPerInsert at a time.
void insertStoreRows(SqlConnection& connection, const std::string& intoColumns, std::size_t columns,
                const std::vector<SqlValue>& values) {
  // Expects values to hold whole rows. With none, the loop below runs no statement at all, which
  // matters because an empty VALUES list is not valid SQL.
  const std::size_t rows = values.size() / columns;
  std::vector<SqlValue> batch;
  for (std::size_t first = 0; first < rows; first += kStoreRowsPerInsert) {
    // The last batch takes what is left: 250 rows go in as 100, 100 and 50. Full batches share one
    // SQL text, so a connection that caches prepared statements can reuse it.
    std::size_t count = std::min(kStoreRowsPerInsert, rows - first);
    auto from = values.begin() + static_cast<std::ptrdiff_t>(first * columns);
    batch.assign(from, from + static_cast<std::ptrdiff_t>(count * columns));
    // intoColumns becomes part of the SQL text, so it must be the program's own words; outside
    // data goes in only through the batch.
    connection.run("INSERT INTO " + intoColumns + " VALUES " + placeholderRows(count, columns), batch);
  }
}

SqlValue nullableStoreValue(const std::optional<double>& value) {
  if (value) return *value;
  return nullptr;
}

SqlValue nullableStoreValue(const OptionalBytes& value) {
  if (value) return *value;
  return nullptr;
}

}  // namespace

// An exception from migrate() leaves the constructor, so no store exists whose tables are not up
// to date.
SqlSyncStore::SqlSyncStore(ConnectionPool::Opener opener, std::size_t connections)
    : _pool(std::move(opener), connections) {
  migrate();
}

void SqlSyncStore::migrate() {
  const auto& list = syncschema::migrations();
  // Takes the last entry as the newest, so the list must be in ascending order of version.
  const int newest = list.empty() ? 0 : list.back().version;
  auto connection = _pool.lease();
  // Under the exclusive lock: a second server starting at the same time waits, then finds
  // the tables made.
  inStoreTransaction(*connection, true, [&] {
    // Read only once the lock is held; a version read earlier could be out of date by the time the
    // statements run.
    int current = connection->schemaVersion();
    if (current > newest) {
      throw StoreError("the database is of version " + std::to_string(current) + ", newer than this server (" +
                       std::to_string(newest) + ")");
    }
    for (const auto& migration : list) {
      // A database at version 2 with a list of 1 to 4 runs only 3 and 4.
      if (migration.version <= current) continue;
      try {
        for (const char* statement : migration.statements) connection->run(connection->schemaStatement(statement), {});
      } catch (const StoreError& error) {
        // Names the migration that failed. The new exception passes through inStoreTransaction(),
        // which rolls back the whole run, including migrations that had succeeded before this one.
        throw StoreError("cannot bring the database to version " + std::to_string(migration.version) + ": " +
                         error.what());
      }
    }
    // Set in the same transaction as the table changes, so the number and the tables move
    // together.
    if (newest != current) connection->setSchemaVersion(newest);
    // The value itself is not used; it tells inStoreTransaction() to commit.
    return std::optional<bool>(true);
  });
}

// The rows are whole copies, so they remain valid after the lease ends with this scope. Two calls
// may run on different connections, and other writes can fall between them.
SqlRows SqlSyncStore::rowsOf(std::string_view sql, const std::vector<SqlValue>& parameters) {
  auto connection = _pool.lease();
  return connection->run(sql, parameters);
}

bool SqlSyncStore::addUser(const std::string& name, const std::string& passwordHash, const std::string& email) {
  // RETURNING gives a row only when one was inserted. A name already taken therefore gives false,
  // without an exception, and leaves the existing user as it was.
  return !rowsOf("INSERT INTO users (name, password_hash, email, created_at) VALUES (?, ?, ?, ?) "
                 "ON CONFLICT (name) DO NOTHING RETURNING id",
                 {name, passwordHash, email, storeSecondsNow()})
              .empty();
}

std::optional<User> SqlSyncStore::userNamed(const std::string& name) {
  auto rows = rowsOf("SELECT id, password_hash FROM users WHERE name = ?", {name});
  if (rows.empty()) return std::nullopt;
  return User{rows[0].integer(0), rows[0].text(1)};
}

AddCarsResult SqlSyncStore::addCars(std::int64_t userID, const std::vector<Car>& cars) {
  auto connection = _pool.lease();
  // Runs on the transaction's own connection, so it also sees the ids inserted for earlier cars of
  // the same list.
  auto ownerOf = [&](const std::string& carID) -> std::optional<std::int64_t> {
    auto rows = connection->run(
        "SELECT cars.user_id FROM car_ids JOIN cars ON cars.id = car_ids.car WHERE car_ids.car_id = ?", {carID});
    if (rows.empty()) return std::nullopt;
    return rows[0].integer(0);
  };
  // No result: a car id is another user's, and nothing of the list is kept.
  auto added = inStoreTransaction(*connection, false, [&]() -> std::optional<AddCarsResult> {
    for (const auto& car : cars) {
      if (auto owner = ownerOf(car.carID)) {
        // Ends the whole call: the rollback also removes cars added earlier in this loop.
        if (*owner != userID) return std::nullopt;
        continue;  // sent again: already known
      }
      // Another server may make the same car or take the same id meanwhile: the conflict
      // waits for its commit, and then the row it made is the one read.
      connection->run("INSERT INTO cars (user_id, name, year, make, model, created_at) VALUES (?, ?, ?, ?, ?, ?) "
                      "ON CONFLICT (user_id, name, year, make, model) DO NOTHING",
                      {userID, car.name, car.year, car.make, car.model, storeSecondsNow()});
      // Looks the car up by the five values that make it unique, because an insert that met a
      // conflict has no new id to give. Two ids sent with equal values thus share one car: one row
      // in cars, two in car_ids.
      auto found = connection->run(
          "SELECT id FROM cars WHERE user_id = ? AND name = ? AND year = ? AND make = ? AND model = ?",
          {userID, car.name, car.year, car.make, car.model});
      if (found.empty()) throw StoreError("cannot add the cars: the new car is not there");
      connection->run("INSERT INTO car_ids (car_id, car) VALUES (?, ?) ON CONFLICT (car_id) DO NOTHING",
                      {car.carID, found[0].integer(0)});
      // The insert above does nothing if another transaction took the id first, so the owner is
      // read again. An empty optional also counts as unequal to userID.
      if (ownerOf(car.carID) != userID) return std::nullopt;
    }
    return AddCarsResult::Added;
  });
  return added.value_or(AddCarsResult::CarIDOfAnotherUser);
}

std::vector<Car> SqlSyncStore::carsOf(std::int64_t userID) {
  // A car can have several ids; the subquery picks the smallest, so that each car is listed once.
  auto rows = rowsOf(
      "SELECT (SELECT MIN(car_id) FROM car_ids WHERE car_ids.car = cars.id), name, year, make, model "
      "FROM cars WHERE user_id = ? ORDER BY id",
      {userID});
  std::vector<Car> cars;
  for (const auto& row : rows) cars.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)});
  return cars;
}

std::optional<std::int64_t> SqlSyncStore::carOfUser(std::int64_t userID, const std::string& carID) {
  // An unknown car id and one belonging to another user both give nothing. The result is the
  // internal key that the upload and query methods take as car, not the id the client sent.
  auto rows = rowsOf("SELECT cars.id FROM car_ids JOIN cars ON cars.id = car_ids.car "
                     "WHERE car_ids.car_id = ? AND cars.user_id = ?",
                     {carID, userID});
  if (rows.empty()) return std::nullopt;
  return rows[0].integer(0);
}

UploadResult SqlSyncStore::storeUpload(std::int64_t car, const std::string& sha256, const Bytes& body,
                                       const std::vector<Reply>& replies) {
  // Both lists are built before a connection is leased, so the transaction does not last longer
  // than the inserts need.
  std::vector<SqlValue> replyRows, measurementRows;
  // Nine values per reply, in the order of the column list given to insertStoreRows() below.
  replyRows.reserve(replies.size() * 9);
  std::int64_t position = 0;
  for (const auto& reply : replies) {
    // The upload's id comes first in each row, filled in once it is known.
    replyRows.insert(replyRows.end(),
                     {nullptr, position, car, reply.time, std::int64_t{reply.service}, std::int64_t{reply.pid},
                      nullableStoreValue(reply.data), reply.latitude, reply.longitude});
    // Restarts for each reply: replies with two measurements and one give the (position, item)
    // pairs (0, 0), (0, 1) and (1, 0).
    std::int64_t item = 0;
    for (const auto& measurement : reply.measurements) {
      measurementRows.insert(measurementRows.end(),
                             {nullptr, position, item++, car, reply.time, std::int64_t{reply.pid}, measurement.name,
                              nullableStoreValue(measurement.value), measurement.text, measurement.unit, reply.latitude,
                              reply.longitude});
    }
    ++position;
  }
  auto connection = _pool.lease();
  auto stored = inStoreTransaction(*connection, false, [&]() -> std::optional<UploadResult> {
    // A retry, also one through another server at the same moment, finds the first one's row.
    auto inserted = connection->run("INSERT INTO uploads (car, sha256, body, received_at) VALUES (?, ?, ?, ?) "
                                    "ON CONFLICT (car, sha256) DO NOTHING RETURNING id",
                                    {car, sha256, body, storeSecondsNow()});
    // The same body for the same car is already there with its replies, so nothing more is
    // inserted and no measurement is counted twice.
    if (inserted.empty()) return UploadResult::AlreadyStored;
    const SqlValue upload = inserted[0].integer(0);
    // Every ninth value, at 0, 9, 18 and so on, is a row's upload column; measurements have twelve
    // columns, hence the step of 12 below. The steps, the rows built above and the column lists
    // must change together.
    for (std::size_t at = 0; at < replyRows.size(); at += 9) replyRows[at] = upload;
    for (std::size_t at = 0; at < measurementRows.size(); at += 12) measurementRows[at] = upload;
    insertStoreRows(*connection, "replies (upload, position, car, time, service, pid, data, latitude, longitude)", 9,
               replyRows);
    insertStoreRows(*connection,
               "measurements (upload, position, item, car, time, pid, name, value, text, unit, latitude, longitude)",
               12, measurementRows);
    return UploadResult::Stored;
  });
  // Both returns of the work give a value and a failure throws, so the optional is never empty
  // here.
  return *stored;
}

void SqlSyncStore::addSession(const std::string& tokenHash, std::int64_t userID, std::int64_t expiresAt,
                              std::int64_t now) {
  auto connection = _pool.lease();
  inStoreTransaction(*connection, false, [&] {
    // Each new session clears out the expired ones. The test is the exact opposite of the one in
    // sessionUser(): a session with expiresAt 1000 is valid at 999 and can be deleted at 1000.
    connection->run("DELETE FROM sessions WHERE expires_at <= ?", {now});
    connection->run("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)",
                    {tokenHash, userID, expiresAt});
    return std::optional<bool>(true);
  });
}

std::optional<std::int64_t> SqlSyncStore::sessionUser(const std::string& tokenHash, std::int64_t now) {
  auto rows = rowsOf("SELECT user_id FROM sessions WHERE token_hash = ? AND expires_at > ?", {tokenHash, now});
  if (rows.empty()) return std::nullopt;
  return rows[0].integer(0);
}

void SqlSyncStore::removeSession(const std::string& tokenHash) {
  // A token hash that matches no session is not an error.
  rowsOf("DELETE FROM sessions WHERE token_hash = ?", {tokenHash});
}

std::string SqlSyncStore::userName(std::int64_t userID) {
  auto rows = rowsOf("SELECT name FROM users WHERE id = ?", {userID});
  // An unknown user gives an empty name.
  return rows.empty() ? std::string() : rows[0].text(0);
}

std::vector<Parameter> SqlSyncStore::parametersOf(std::int64_t car) {
  // Measurements with text but no value are left out. The grouping covers more than the name, so
  // one name with two units, or under two pids, gives two entries.
  auto rows = rowsOf("SELECT name, unit, pid, item, COUNT(*), MIN(time), MAX(time) FROM measurements "
                     "WHERE car = ? AND value IS NOT NULL GROUP BY name, unit, pid, item ORDER BY name, unit, pid, item",
                     {car});
  std::vector<Parameter> parameters;
  for (const auto& row : rows) {
    parameters.push_back({row.text(0), row.text(1), static_cast<std::uint32_t>(row.integer(2)), row.integer(3),
                          row.integer(4), row.real(5), row.real(6)});
  }
  return parameters;
}

std::vector<Point> SqlSyncStore::seriesOf(std::int64_t car, const std::string& name, double from, double to,
                                          std::int64_t limit) {
  // Both ends of the time range are included, and the limit keeps the earliest points. The columns
  // after time fix the order of points with equal times.
  auto rows = rowsOf("SELECT time, value FROM measurements WHERE car = ? AND name = ? AND value IS NOT NULL "
                     "AND time >= ? AND time <= ? ORDER BY time, upload, position, item LIMIT ?",
                     {car, name, from, to, limit});
  std::vector<Point> points;
  for (const auto& row : rows) points.push_back({row.real(0), row.real(1)});
  return points;
}

std::vector<Trip> SqlSyncStore::tripsOf(std::int64_t car, double maxPause) {
  // Each reply starts a trip when the one before it is more than maxPause older; the
  // running count of starts numbers the trips.
  auto rows = rowsOf("SELECT MIN(time), MAX(time), COUNT(*) FROM ("
                     "SELECT time, SUM(starts) OVER (ORDER BY time ROWS UNBOUNDED PRECEDING) AS trip FROM ("
                     "SELECT time, CASE WHEN time - LAG(time) OVER (ORDER BY time) <= ? THEN 0 ELSE 1 END AS starts "
                     "FROM replies WHERE car = ?) AS marked) AS numbered "
                     "GROUP BY trip ORDER BY MIN(time)",
                     {maxPause, car});
  std::vector<Trip> trips;
  for (const auto& row : rows) trips.push_back({row.real(0), row.real(1), row.integer(2)});
  return trips;
}

std::vector<CodeReply> SqlSyncStore::codeRepliesOf(std::int64_t car) {
  auto rows = rowsOf("SELECT time, service, data FROM replies "
                     "WHERE car = ? AND service IN (3, 7, 10) ORDER BY time, upload, position",
                     {car});
  std::vector<CodeReply> replies;
  for (const auto& row : rows) {
    OptionalBytes data;
    // Keeps a reply without data apart from one with empty data, since blob() gives empty bytes
    // for both.
    if (!row.isNull(2)) data = row.blob(2);
    replies.push_back({row.real(0), static_cast<std::uint32_t>(row.integer(1)), data});
  }
  return replies;
}

std::vector<ExportRow> SqlSyncStore::exportRows(std::int64_t car, double from, double to, std::int64_t limit) {
  // Unlike seriesOf(), leaves out the end time: exports of 0 to 100 and 100 to 200 give a row at
  // time 100 only once, in the second. Measurements without a value are included.
  auto rows = rowsOf("SELECT time, pid, name, value, text, unit, latitude, longitude FROM measurements "
                     "WHERE car = ? AND time >= ? AND time < ? ORDER BY time, upload, position, item LIMIT ?",
                     {car, from, to, limit});
  std::vector<ExportRow> exported;
  for (const auto& row : rows) {
    std::optional<double> value;
    // Without this test real() would turn a missing value into a measured 0.
    if (!row.isNull(3)) value = row.real(3);
    exported.push_back({row.real(0), static_cast<std::uint32_t>(row.integer(1)), row.text(2), value, row.text(4),
                        row.text(5), row.real(6), row.real(7)});
  }
  return exported;
}

bool SqlSyncStore::isHealthy() {
  try {
    // Goes through the pool and the engine, as real queries do. Only a StoreError counts as
    // unhealthy; other exceptions reach the caller.
    return !rowsOf("SELECT 1", {}).empty();
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace syncstore
