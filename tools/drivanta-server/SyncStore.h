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

  // True when the database answers.
  virtual bool isHealthy() = 0;
};

}  // namespace syncstore
