// What the sync server keeps, behind one small interface so that another database
// engine can stand in for SQLite. Every value reaches the database as a bound
// parameter. Implementations are safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"

namespace syncstore {

struct User {
  std::int64_t id = 0;
  std::string passwordHash;
};

// A car as the client sends and lists it; absent details are empty texts.
struct Car {
  std::string carID;
  std::string name, year, make, model;
};

// One value that a service 01 reply holds, decoded (metric units).
struct Measurement {
  std::string name;
  std::optional<double> value;  // none for a text value or none at all
  std::string text;             // as the clients show it
  std::string unit;
};

// One reply of an upload, as its upload file records it, and its decoded values.
struct Reply {
  double time = 0;
  std::uint32_t service = 0;
  std::uint32_t pid = 0;
  OptionalBytes data;
  double latitude = -1;
  double longitude = -1;
  std::vector<Measurement> measurements;
};

// What the web view reads of a car's recordings.
struct Parameter {
  std::string name, unit;
  std::uint32_t pid = 0;
  std::int64_t item = 0;  // which value of the PID's reply
  std::int64_t points = 0;  // values with a number
  double first = 0, last = 0;
};
struct Point {
  double time = 0, value = 0;
};
// A stretch of replies without a long pause between them.
struct Trip {
  double start = 0, end = 0;
  std::int64_t replies = 0;
};
// A trouble-code reply (service 3, 7 or 0x0A) as received.
struct CodeReply {
  double time = 0;
  std::uint32_t service = 0;
  OptionalBytes data;
};
// One decoded value as the CSV export lists it.
struct ExportRow {
  double time = 0;
  std::uint32_t pid = 0;
  std::string name;
  std::optional<double> value;
  std::string text, unit;
  double latitude = -1, longitude = -1;
};

enum class AddCarsResult { Added, CarIDOfAnotherUser };
enum class UploadResult { Stored, AlreadyStored };

class SyncStore {
 public:
  virtual ~SyncStore() = default;

  // False when the name is taken.
  virtual bool addUser(const std::string& name, const std::string& passwordHash, const std::string& email) = 0;
  virtual std::optional<User> userNamed(const std::string& name) = 0;

  // All cars or none: a car id that another user's car holds refuses the whole list.
  virtual AddCarsResult addCars(std::int64_t userID, const std::vector<Car>& cars) = 0;
  // The user's cars in the order they were first created, each under its first car id.
  virtual std::vector<Car> carsOf(std::int64_t userID) = 0;
  // The car that the car id names, when it is the user's.
  virtual std::optional<std::int64_t> carOfUser(std::int64_t userID, const std::string& carID) = 0;

  // The file and its replies, once per car and content (sha256 in hex).
  virtual UploadResult storeUpload(std::int64_t car, const std::string& sha256, const Bytes& body,
                                   const std::vector<Reply>& replies) = 0;

  // The web view's sessions, by a hash of their token; a session past its expiry
  // (seconds since 1970) is none, and expired ones are dropped as new ones come.
  virtual void addSession(const std::string& tokenHash, std::int64_t userID, std::int64_t expiresAt,
                          std::int64_t now) = 0;
  virtual std::optional<std::int64_t> sessionUser(const std::string& tokenHash, std::int64_t now) = 0;
  virtual void removeSession(const std::string& tokenHash) = 0;
  virtual std::string userName(std::int64_t userID) = 0;

  // The car's parameters with numeric values, by name.
  virtual std::vector<Parameter> parametersOf(std::int64_t car) = 0;
  // One parameter's numeric values from `from` to `to` (inclusive) in time order, at most limit.
  virtual std::vector<Point> seriesOf(std::int64_t car, const std::string& name, double from, double to,
                                      std::int64_t limit) = 0;
  // The car's replies grouped where more than maxPause seconds pass without one.
  virtual std::vector<Trip> tripsOf(std::int64_t car, double maxPause) = 0;
  virtual std::vector<CodeReply> codeRepliesOf(std::int64_t car) = 0;
  // The decoded values from `from` (inclusive) to `to` (exclusive) in time order, at most limit.
  virtual std::vector<ExportRow> exportRows(std::int64_t car, double from, double to, std::int64_t limit) = 0;

  // True when the database answers.
  virtual bool isHealthy() = 0;
};

}  // namespace syncstore
