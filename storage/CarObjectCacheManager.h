// The user's car list: one store per process, kept in memory, written to
// "CarObjectsArchive.ar" in the documents folder. Main thread only.
//
// The window and every drivanta-cli command share the archive, so a write never puts
// this program's list over the file: under a lock on "CarObjectsArchive.lock" it reads
// the file, applies what this program changed since it last read or wrote it (cars
// added, removed, updated, by carID) and writes the result atomically. The other
// programs' changes come into this program's list on the way.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "storage/CarObject.h"

class FileLock;

class CarObjectCacheManager {
 public:
  static constexpr std::size_t kCarNotFound = std::numeric_limits<std::size_t>::max();

  // The single instance, made on first use.
  static CarObjectCacheManager& defaultCacheManager();

  // A snapshot of the list; loads the archive first if needed.
  std::vector<CarObjectPtr> cars();
  // Appends the car (making its folder) or replaces the car with its carID in place.
  // Loads the archive first if needed; does not write it. A car whose carID is not
  // the canonical form is refused with an ERROR line.
  void addCar(const CarObjectPtr& car);
  // Removes the car with that carID, deletes its folder and writes the archive.
  // Refused while another program records replies for the car: the reason, or none
  // when the car is gone. Loads the archive first if needed.
  std::optional<std::string> removeCar(const CarObjectPtr& car);
  // Works on what is in memory (nothing before the first load).
  std::size_t indexOfCarWithID(const OptionalText& carID) const;
  // Loads the archive first if needed.
  CarObjectPtr carForID(const OptionalText& carID);
  std::size_t carsInCache() const;
  // Removes every car this program knows from the list and writes the archive; the car folders stay.
  void removeAllCars();

  // Merges this program's changes into the archive on disk (see above) and takes the
  // others' changes into the list; nothing before the first load. False (with an ERROR
  // line) when the file could not be written.
  bool persistArchive();
  // Reads the archive into a new list; an absent one gives an empty list. An unreadable
  // one is renamed aside and the list is rebuilt from the car folders on disk
  // ("Recovered car 0F8FAD5B", not on the server), then written. A car folder that holds
  // recorded replies but that the archive does not list is recovered in the same way.
  void loadArchive();

  bool createDirectoryForCar(const CarObject& car);
  bool removeDirectoryForCar(const CarObject& car);

  // Tests only: forget the list as if the process had restarted.
  void resetForTesting() {
    _carList.reset();
    _archived.clear();
  }

 private:
  CarObjectCacheManager() = default;
  std::vector<CarObjectPtr>& loadedList();
  // Reads the archive (under the lock) into a new list, recovering the cars only the folders know.
  void loadLocked(const std::filesystem::path& archive);
  bool persistLocked(const std::filesystem::path& archive);
  void takeRecordsAsArchived(const std::vector<KeyedArchive>& records);

  std::optional<std::vector<CarObjectPtr>> _carList;
  // Each car's record as this program last read or wrote it: what differs is this program's change.
  std::map<std::string, Bytes> _archived;
};
