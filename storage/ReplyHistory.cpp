#include "storage/ReplyHistory.h"

#include <chrono>
#include <limits>

#include "platform/Base64.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/CarFolder.h"
#include "storage/SqliteDatabase.h"
#include "storage/UploadFile.h"

namespace replyhistory {
namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyMilliseconds = 2000;  // another program's commit takes milliseconds
constexpr double kSecondsPerDay = 86400.0;

constexpr const char* kSchema = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS replies (
  car_id TEXT NOT NULL,
  timestamp REAL NOT NULL,
  ecu_address INTEGER NOT NULL,
  service INTEGER NOT NULL,
  pid INTEGER NOT NULL,
  scan_tool TEXT NOT NULL,
  protocol INTEGER NOT NULL,
  raw_packet BLOB NOT NULL,
  priority INTEGER NOT NULL,
  target_address INTEGER NOT NULL,
  crc INTEGER NOT NULL,
  data BLOB NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  altitude REAL NOT NULL,
  horizontal_accuracy REAL NOT NULL,
  vertical_accuracy REAL NOT NULL,
  gps_speed REAL NOT NULL,
  uploaded_at REAL,
  PRIMARY KEY (car_id, timestamp, ecu_address, service, pid)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS replies_by_upload ON replies (uploaded_at) WHERE uploaded_at IS NOT NULL;
CREATE TABLE IF NOT EXISTS upload_files (
  car_id TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (car_id, name)
) WITHOUT ROWID;
)";

// A reply already there keeps its columns; only a first upload mark is written.
constexpr const char* kInsertReply = R"(
INSERT INTO replies (car_id, timestamp, ecu_address, service, pid, scan_tool, protocol, raw_packet, priority,
                     target_address, crc, data, latitude, longitude, altitude, horizontal_accuracy,
                     vertical_accuracy, gps_speed, uploaded_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)
ON CONFLICT (car_id, timestamp, ecu_address, service, pid) DO UPDATE SET uploaded_at = excluded.uploaded_at
  WHERE excluded.uploaded_at IS NOT NULL AND replies.uploaded_at IS NULL
)";

// The upload-file members in the order of the insert's parameters ?2 to ?18.
enum class Kind { Real, Whole, Text, Base64 };
struct Member {
  const char* name;
  Kind kind;
  bool required;  // a record without it is not a reply
};
constexpr Member kMembers[] = {
    {"timestamp", Kind::Real, true},        {"ecuAddress", Kind::Whole, false},
    {"service", Kind::Whole, true},         {"pid", Kind::Whole, true},
    {"scanTool", Kind::Text, false},        {"protocol", Kind::Whole, false},
    {"rawPacket", Kind::Base64, false},     {"priority", Kind::Whole, false},
    {"targetAddress", Kind::Whole, false},  {"crc", Kind::Whole, false},
    {"data", Kind::Base64, true},           {"latitude", Kind::Real, false},
    {"longitude", Kind::Real, false},       {"altitude", Kind::Real, false},
    {"horizontalAccuracy", Kind::Real, false}, {"verticalAccuracy", Kind::Real, false},
    {"gpsSpeed", Kind::Real, false},
};

bool hasKind(const nlohmann::ordered_json& value, Kind kind) {
  switch (kind) {
    case Kind::Real: return value.is_number();
    case Kind::Whole: return value.is_number_unsigned();
    case Kind::Text:
    case Kind::Base64: return value.is_string();
  }
  return false;
}

// Binds one reply object's members; false (nothing bound) for a record that is no reply.
bool bindReply(sqlite::Statement& statement, const nlohmann::ordered_json& reply) {
  if (!reply.is_object() || !uploadedReplyOfObject(reply)) return false;  // the upload file's own checks
  for (const Member& member : kMembers) {
    auto found = reply.find(member.name);
    if (member.required && (found == reply.end() || !hasKind(*found, member.kind))) return false;
  }
  int index = 2;
  for (const Member& member : kMembers) {
    auto found = reply.find(member.name);
    const bool present = found != reply.end() && hasKind(*found, member.kind);
    switch (member.kind) {
      case Kind::Real: statement.bind(index, present ? found->get<double>() : -1.0); break;
      case Kind::Whole: statement.bind(index, present ? static_cast<std::int64_t>(found->get<std::uint32_t>()) : 0); break;
      case Kind::Text: statement.bind(index, present ? found->get_ref<const std::string&>() : std::string()); break;
      case Kind::Base64:
        statement.bindBlob(index, present ? dataFromBase64String(found->get_ref<const std::string&>()).value_or(Bytes{})
                                          : Bytes{});
        break;
    }
    ++index;
  }
  return true;
}

double secondsNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace
}  // namespace replyhistory

struct ReplyHistory::Connection {
  explicit Connection(const std::filesystem::path& path) : db(path) {}
  sqlite::Database db;
  sqlite::Statement insert, noteFile, forgetFile, findFile, expire, select, forgetCarReplies, forgetCarFiles;

  bool prepare() {
    insert = db.prepare(replyhistory::kInsertReply);
    noteFile = db.prepare("INSERT OR IGNORE INTO upload_files (car_id, name) VALUES (?1, ?2)");
    forgetFile = db.prepare("DELETE FROM upload_files WHERE car_id = ?1 AND name = ?2");
    findFile = db.prepare("SELECT 1 FROM upload_files WHERE car_id = ?1 AND name = ?2");
    expire = db.prepare("DELETE FROM replies WHERE uploaded_at <= ?1");
    select = db.prepare(
        "SELECT timestamp, service, pid, data, latitude, longitude FROM replies"
        " WHERE car_id = ?1 AND timestamp >= ?2 AND timestamp <= ?3"
        " ORDER BY timestamp, ecu_address, service, pid");
    forgetCarReplies = db.prepare("DELETE FROM replies WHERE car_id = ?1");
    forgetCarFiles = db.prepare("DELETE FROM upload_files WHERE car_id = ?1");
    for (const auto* statement :
         {&insert, &noteFile, &forgetFile, &findFile, &expire, &select, &forgetCarReplies, &forgetCarFiles}) {
      if (!statement->isValid()) return false;
    }
    return true;
  }
};

ReplyHistory::ReplyHistory() = default;
ReplyHistory::~ReplyHistory() = default;

ReplyHistory& ReplyHistory::defaultHistory() {
  static ReplyHistory instance;  // made once, under the compiler's lock
  return instance;
}

bool ReplyHistory::isOpen() {
  if (_connection) return true;
  if (_openFailed) return false;
  auto documents = paths::documentsFolder();
  if (!documents) {
    _openFailed = true;  // no documents folder: nothing is kept anywhere
    return false;
  }
  const auto path = *documents / kFileName;
  auto connection = std::make_unique<Connection>(path);
  auto& db = connection->db;
  bool ready = db.isOpen() && db.execute(("PRAGMA busy_timeout = " + std::to_string(replyhistory::kBusyMilliseconds)).c_str());
  if (ready && db.userVersion() > replyhistory::kSchemaVersion) {
    LOG_ERROR("The reply history %s was made by a newer version; it is left alone", path.c_str());
    ready = false;
  }
  ready = ready && db.execute(replyhistory::kSchema) &&
          db.execute(("PRAGMA user_version = " + std::to_string(replyhistory::kSchemaVersion)).c_str()) &&
          connection->prepare();
  if (!ready) {
    LOG_ERROR("Could not open the reply history %s: %s", path.c_str(), db.errorMessage().c_str());
    _openFailed = true;
    return false;
  }
  _connection = std::move(connection);
  expire();
  return true;
}

void ReplyHistory::setDaysKeptAfterUpload(int days) {
  _daysKept = days < 0 ? kDefaultDaysKept : days;
  if (isOpen()) expire();
}

void ReplyHistory::expire() {
  auto& statement = _connection->expire;
  statement.bind(1, replyhistory::secondsNow() - _daysKept * replyhistory::kSecondsPerDay);
  if (!statement.run()) LOG_ERROR("Could not drop expired replies from the reply history: %s",
                                  _connection->db.errorMessage().c_str());
}

bool ReplyHistory::insert(const std::string& carID, const nlohmann::ordered_json& reply,
                          std::optional<double> uploadedAt) {
  auto& statement = _connection->insert;
  if (!replyhistory::bindReply(statement, reply)) return true;  // not a reply: nothing to keep
  statement.bind(1, carID);
  if (uploadedAt) statement.bind(19, *uploadedAt);
  else statement.bindNull(19);
  return statement.run();
}

bool ReplyHistory::insertFile(const std::string& carID, const nlohmann::ordered_json& replies,
                              std::optional<double> uploadedAt) {
  for (const auto& reply : replies)
    if (!insert(carID, reply, uploadedAt)) return false;
  return true;
}

bool ReplyHistory::write(const char* what, Commit commit, const std::function<bool()>& work) {
  if (!isOpen()) {
    _pending.clear();
    return false;
  }
  auto& db = _connection->db;
  bool written = db.execute(commit == Commit::Synced ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL") &&
                 db.execute("BEGIN IMMEDIATE");
  for (auto i = _pending.begin(); written && i != _pending.end(); ++i) written = insert(i->first, i->second, std::nullopt);
  written = written && work() && db.execute("COMMIT");
  if (!written) {
    LOG_ERROR("Could not write %s to the reply history: %s", what, db.errorMessage().c_str());
    db.execute("ROLLBACK");
  }
  // Replies that did not get in come back with their upload file.
  _pending.clear();
  _sync.synced();
  return written;
}

void ReplyHistory::addReply(const std::string& carID, const nlohmann::ordered_json& reply) {
  if (_openFailed) return;
  _pending.emplace_back(carID, reply);
  _sync.wrote(_lifetime, [this] { writePending(); });
}

void ReplyHistory::writePending() {
  if (!_pending.empty()) write("the latest replies", Commit::Synced, [] { return true; });
}

bool ReplyHistory::addUploadFile(const std::string& carID, const std::string& fileName,
                                 const nlohmann::ordered_json& replies) {
  return write("an upload file's replies", Commit::Unsynced,
               [&] { return insertFile(carID, replies, std::nullopt) && noteFile(carID, fileName); });
}

bool ReplyHistory::noteFile(const std::string& carID, const std::string& fileName) {
  auto& note = _connection->noteFile;
  note.bind(1, carID);
  note.bind(2, fileName);
  return note.run();
}

bool ReplyHistory::knowsFile(const std::string& carID, const std::string& fileName) {
  auto& find = _connection->findFile;
  find.bind(1, carID);
  find.bind(2, fileName);
  const bool found = find.step() == SQLITE_ROW;
  find.reset();
  return found;
}

std::vector<std::pair<std::string, std::string>> ReplyHistory::takeInUploadFiles(const std::string& carID) {
  std::vector<std::pair<std::string, std::string>> refused;
  if (!isOpen()) return refused;
  std::vector<std::filesystem::path> unknown;
  for (const auto& file : carfolder::uploadFilesForCarID(carID))
    if (!knowsFile(carID, file.filename().string())) unknown.push_back(file);
  if (unknown.empty()) return refused;
  // One transaction for them all: one sync, however many files an earlier version left.
  write("the replies of waiting upload files", Commit::Unsynced, [&] {
    for (const auto& file : unknown) {
      std::string refusal;
      auto replies = readUploadFileReplies(file, refusal);
      if (!replies) {
        refused.emplace_back(file.filename().string(), refusal);
        continue;
      }
      if (!insertFile(carID, *replies, std::nullopt) || !noteFile(carID, file.filename().string())) return false;
    }
    return true;
  });
  return refused;
}

void ReplyHistory::uploadFileWasAccepted(const std::string& carID, const std::filesystem::path& file) {
  std::string refusal;
  auto replies = readUploadFileReplies(file, refusal);
  if (!replies) return;  // the uploader sends only lists of replies
  write("an uploaded file's replies", Commit::Synced, [&] {
    auto& forget = _connection->forgetFile;
    forget.bind(1, carID);
    forget.bind(2, file.filename().string());
    return insertFile(carID, *replies, replyhistory::secondsNow()) && forget.run();
  });
  if (isOpen()) expire();
}

void ReplyHistory::forgetCar(const std::string& carID) {
  write("the removal of a car", Commit::Synced, [&] {
    auto& replies = _connection->forgetCarReplies;
    auto& files = _connection->forgetCarFiles;
    replies.bind(1, carID);
    files.bind(1, carID);
    return replies.run() && files.run();
  });
}

bool ReplyHistory::forEachReply(const std::string& carID, std::optional<double> since, std::optional<double> until,
                                const std::function<void(const HistoryReply&)>& each) {
  writePending();
  if (!isOpen()) return false;
  auto& select = _connection->select;
  select.bind(1, carID);
  select.bind(2, since.value_or(std::numeric_limits<double>::lowest()));
  select.bind(3, until.value_or(std::numeric_limits<double>::max()));
  HistoryReply reply;
  int result = SQLITE_ROW;
  while ((result = select.step()) == SQLITE_ROW) {
    reply.timestamp = select.columnDouble(0);
    reply.service = static_cast<std::uint32_t>(select.columnInteger(1));
    reply.pid = static_cast<std::uint32_t>(select.columnInteger(2));
    reply.data = select.columnBlob(3);
    reply.latitude = select.columnDouble(4);
    reply.longitude = select.columnDouble(5);
    each(reply);
  }
  select.reset();
  if (result != SQLITE_DONE) {
    LOG_ERROR("Could not read the reply history: %s", _connection->db.errorMessage().c_str());
    return false;
  }
  return true;
}

void ReplyHistory::resetForTesting() {
  _pending.clear();
  _connection.reset();
  _openFailed = false;
  _sync = PacedSync();
  _lifetime = std::make_shared<char>();
  _daysKept = kDefaultDaysKept;
}
