// Every recorded reply of every car, in "ReplyHistory.sqlite" in the documents folder, so
// that what was recorded can be exported also after its upload files went to the server.
//
// A reply comes in when the cache takes it, and again (ignored when already there) with
// every upload file that a flush or a journal recovery writes. Live replies are committed
// on the reply journal's schedule (storage/PacedSync.h) with a synced commit, so a power
// cut loses no more of the history than of the journal; what a killed program had not
// committed yet comes back with the recovered journal's upload file. An upload file's
// replies are committed without a sync (the file itself is synced, and a file the history
// does not know is read again); the upload mark is synced before the file is deleted. Upload files that
// the history never saw (earlier versions wrote them) are read in once, by the export or
// when the server takes them. Once the server took a reply it stays for the days kept
// after upload, then goes.
//
// A reply is known by its car, time stamp, control unit, service and PID. WAL mode lets
// a program read while another records. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "storage/PacedSync.h"

// One reply as the history gives it back.
struct HistoryReply {
  double timestamp = 0;
  std::uint32_t service = 0;  // as the upload file writes it: 1 for a service 01 reply
  std::uint32_t pid = 0;
  Bytes data;
  double latitude = -1.0;
  double longitude = -1.0;
};

class ReplyHistory {
 public:
  static constexpr const char* kFileName = "ReplyHistory.sqlite";
  static constexpr int kDefaultDaysKept = 365;

  static ReplyHistory& defaultHistory();
  ~ReplyHistory();
  ReplyHistory(const ReplyHistory&) = delete;
  ReplyHistory& operator=(const ReplyHistory&) = delete;

  // How long a reply stays once the server took it (0: it goes at once); applied now.
  void setDaysKeptAfterUpload(int days);

  // One recorded reply of the car, as its upload-file object.
  void addReply(const std::string& carID, const nlohmann::ordered_json& reply);
  // An upload file that was just written with these reply objects: the history holds
  // them and knows the file. False when the history could not take them.
  bool addUploadFile(const std::string& carID, const std::string& fileName, const nlohmann::ordered_json& replies);
  // Reads in the car's waiting upload files that the history does not know yet. The
  // names of those that are not lists of replies (left where they are), each with why.
  std::vector<std::pair<std::string, std::string>> takeInUploadFiles(const std::string& carID);
  // The server took this upload file of the car (it is deleted next): its replies count
  // as uploaded from now, and the days kept after upload start.
  void uploadFileWasAccepted(const std::string& carID, const std::filesystem::path& file);
  // The car was removed: its replies go too.
  void forgetCar(const std::string& carID);
  // Commits what waits for the next scheduled commit (the program ends).
  void writePending();

  // The car's replies with time stamps from since to until (either open), oldest first.
  // False when the history cannot be read.
  bool forEachReply(const std::string& carID, std::optional<double> since, std::optional<double> until,
                    const std::function<void(const HistoryReply&)>& each);

  // Tests only: close the file and forget what waits, as if the process had been killed.
  void resetForTesting();

 private:
  ReplyHistory();
  // Opens the file on first use; false when there is none.
  bool isOpen();
  // Synced: on the disk when the commit returns. Unsynced: a power cut may take the
  // transaction whole, for replies that a synced upload file still holds.
  enum class Commit { Synced, Unsynced };
  // Runs work inside one write transaction, together with the replies that wait.
  bool write(const char* what, Commit commit, const std::function<bool()>& work);
  bool insert(const std::string& carID, const nlohmann::ordered_json& reply, std::optional<double> uploadedAt);
  bool insertFile(const std::string& carID, const nlohmann::ordered_json& replies, std::optional<double> uploadedAt);
  bool knowsFile(const std::string& carID, const std::string& fileName);
  bool noteFile(const std::string& carID, const std::string& fileName);
  void expire();

  struct Connection;  // the open file and its prepared statements
  std::unique_ptr<Connection> _connection;
  bool _openFailed = false;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> _pending;
  PacedSync _sync;
  std::shared_ptr<char> _lifetime = std::make_shared<char>();  // what the scheduled commit checks
  int _daysKept = kDefaultDaysKept;
};
