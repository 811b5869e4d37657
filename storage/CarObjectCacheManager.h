// The user's car list: one store per process, kept in memory, written to
// "CarObjectsArchive.ar" in the documents folder. Main thread only.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "storage/CarObject.h"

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
  // Loads the archive first if needed.
  void removeCar(const CarObjectPtr& car);
  // Works on what is in memory (nothing before the first load).
  std::size_t indexOfCarWithID(const OptionalText& carID) const;
  // Loads the archive first if needed.
  CarObjectPtr carForID(const OptionalText& carID);
  std::size_t carsInCache() const;
  // Empties the list and writes the archive; the car folders stay.
  void removeAllCars();

  // Writes the whole list (empty before the first load), replacing the file atomically.
  // False (with an ERROR line) when the file could not be written.
  bool persistArchive();
  // Reads the archive into a new list; an absent one gives an empty list. An unreadable
  // one is renamed aside and the list is rebuilt from the car folders on disk
  // ("Recovered car 0F8FAD5B", not on the server), then written.
  void loadArchive();

  bool createDirectoryForCar(const CarObject& car);
  bool removeDirectoryForCar(const CarObject& car);

  // Tests only: forget the list as if the process had restarted.
  void resetForTesting() { _carList.reset(); }

 private:
  CarObjectCacheManager() = default;
  std::vector<CarObjectPtr>& loadedList();

  std::optional<std::vector<CarObjectPtr>> _carList;
};
