// One car of the user's list: identity, the fields the user enters, and the
// marks the sync flows and the car list use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Bytes.h"
#include "platform/KeyedArchive.h"

class CarObject;
using CarObjectPtr = std::shared_ptr<CarObject>;

// Cars are shared by reference between the store, the screens and the upload
// workers. Workers read carID, existsOnServer and the two counters from their own
// threads while the main thread may change the flags, so flags and counters are
// atomic; everything else is main-thread only.
class CarObject {
 public:
  CarObject() = default;
  CarObject(const CarObject&) = delete;
  CarObject& operator=(const CarObject&) = delete;

  // A car with a fresh identifier, no last-upload date, no texts and all flags false.
  static CarObjectPtr newCar();
  // A new random UUID in upper case, 8-4-4-4-12.
  static std::string createIDForCar();

  const OptionalText& carID() const { return _carID; }
  void setCarID(OptionalText value) { _carID = std::move(value); }
  const OptionalText& name() const { return _name; }
  void setName(OptionalText value) { _name = std::move(value); }
  const OptionalText& owner() const { return _owner; }
  void setOwner(OptionalText value) { _owner = std::move(value); }
  const OptionalText& VIN() const { return _VIN; }
  void setVIN(OptionalText value) { _VIN = std::move(value); }
  const OptionalText& year() const { return _year; }
  void setYear(OptionalText value) { _year = std::move(value); }
  const OptionalText& make() const { return _make; }
  void setMake(OptionalText value) { _make = std::move(value); }
  const OptionalText& model() const { return _model; }
  void setModel(OptionalText value) { _model = std::move(value); }
  const OptionalText& pictureURL() const { return _pictureURL; }
  void setPictureURL(OptionalText value) { _pictureURL = std::move(value); }
  double averageMPG() const { return _averageMPG; }
  void setAverageMPG(double value) { _averageMPG = value; }
  // Seconds since 1970-01-01 00:00:00 UTC; none for a car never uploaded.
  std::optional<double> lastUpload() const { return _lastUpload; }
  void setLastUpload(std::optional<double> secondsSince1970) { _lastUpload = secondsSince1970; }

  bool existsOnServer() const { return _existsOnServer; }
  void setExistsOnServer(bool value) { _existsOnServer = value; }
  bool isSynchronized() const { return _synchronized; }
  void setSynchronized(bool value) { _synchronized = value; }
  // Run-time only: never archived, false and 0 after reading back.
  bool syncInProgress() const { return _syncInProgress; }
  void setSyncInProgress(bool value) { _syncInProgress = value; }
  std::uint32_t numResponses() const { return _numResponses; }
  void setNumResponses(std::uint32_t value) { _numResponses = value; }
  std::uint32_t currentResponse() const { return _currentResponse; }
  void setCurrentResponse(std::uint32_t value) { _currentResponse = value; }

  void encodeWithCoder(KeyedArchive& coder) const;
  static CarObjectPtr initWithCoder(const KeyedArchive& coder);
  // Takes what another program archived for this car; the run-time marks stay.
  void takeArchivedFields(const KeyedArchive& coder);

  // The car in server requests: "car_id", "name", "year", "make", "model", in that
  // order, ending before the first absent one.
  nlohmann::ordered_json proxyForJson() const;

 private:
  OptionalText _carID;
  OptionalText _name;
  OptionalText _owner;
  OptionalText _VIN;
  OptionalText _year;
  OptionalText _make;
  OptionalText _model;
  OptionalText _pictureURL;
  double _averageMPG = 0;
  std::optional<double> _lastUpload;
  std::atomic<bool> _existsOnServer{false};
  std::atomic<bool> _synchronized{false};
  std::atomic<bool> _syncInProgress{false};
  std::atomic<std::uint32_t> _numResponses{0};
  std::atomic<std::uint32_t> _currentResponse{0};
};
