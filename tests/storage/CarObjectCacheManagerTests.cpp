#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

class CarStoreTest : public StorageTest {
 protected:
  CarObjectCacheManager& store() { return CarObjectCacheManager::defaultCacheManager(); }
  std::filesystem::path archive() const { return documents() / "CarObjectsArchive.ar"; }

  static CarObjectPtr car(const std::string& name) {
    auto made = CarObject::newCar();
    made->setName(name);
    return made;
  }
  static std::vector<std::string> names(const std::vector<CarObjectPtr>& cars) {
    std::vector<std::string> result;
    for (const auto& each : cars) result.push_back(each->name().value_or("(none)"));
    return result;
  }
};

TEST_F(CarStoreTest, WithoutArchiveTheListIsEmpty) {
  EXPECT_TRUE(store().cars().empty());
  EXPECT_EQ(store().indexOfCarWithID(std::string("0F8FAD5B-D9CB-469F-A165-70867728950E")),
            static_cast<std::size_t>(-1));
}

TEST_F(CarStoreTest, AddingMakesTheFolderOnceAndReplacesInPlace) {
  auto first = car("first");
  auto second = car("second");
  store().addCar(first);
  store().addCar(second);
  ASSERT_TRUE(std::filesystem::is_directory(documents() / *first->carID()));
  std::ofstream(documents() / *first->carID() / "keep.txt") << "x";

  auto replacement = std::make_shared<CarObject>();
  replacement->setCarID(first->carID());
  replacement->setName(std::string("first, renamed"));
  store().addCar(replacement);
  store().addCar(replacement);  // folder exists already: no failure, no second folder

  EXPECT_EQ(names(store().cars()), (std::vector<std::string>{"first, renamed", "second"}));
  EXPECT_EQ(store().cars()[0], replacement);
  EXPECT_TRUE(std::filesystem::exists(documents() / *first->carID() / "keep.txt"));
  std::size_t folders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(documents())) folders += entry.is_directory();
  EXPECT_EQ(folders, 2u);
  EXPECT_FALSE(std::filesystem::exists(archive())) << "adding alone does not write the archive";
}

TEST_F(CarStoreTest, CarsIsASnapshot) {
  store().addCar(car("one"));
  auto before = store().cars();
  store().addCar(car("two"));
  EXPECT_EQ(before.size(), 1u);
  EXPECT_EQ(store().cars().size(), 2u);
}

TEST_F(CarStoreTest, ListSurvivesARestartInOrder) {
  auto a = car("a");
  a->setExistsOnServer(true);
  a->setSyncInProgress(true);
  store().addCar(a);
  store().addCar(car("b"));
  store().addCar(car("c"));
  ASSERT_TRUE(store().persistArchive());

  restartProcess();
  EXPECT_EQ(store().carsInCache(), 0u) << "nothing in memory before the first load";
  auto cars = store().cars();
  EXPECT_EQ(names(cars), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cars[0]->carID(), a->carID());
  EXPECT_TRUE(cars[0]->existsOnServer());
  EXPECT_FALSE(cars[0]->syncInProgress());
  EXPECT_EQ(store().carForID(a->carID())->name(), "a");
  EXPECT_EQ(store().indexOfCarWithID(cars[2]->carID()), 2u);
}

TEST_F(CarStoreTest, RemovingDeletesTheFolderAndWritesTheArchive) {
  auto keep = car("keep");
  auto drop = car("drop");
  store().addCar(keep);
  store().addCar(drop);
  std::ofstream(documents() / *drop->carID() / "ScanToolResponseArchive.ar") << "x";
  store().removeCar(drop);
  EXPECT_FALSE(std::filesystem::exists(documents() / *drop->carID()));
  restartProcess();
  EXPECT_EQ(names(store().cars()), (std::vector<std::string>{"keep"}));

  // A car that is not in the list: list unchanged, its folder still removed, archive still written.
  auto stranger = car("stranger");
  ASSERT_TRUE(carfolder::createFolder(stranger->carID()));
  std::filesystem::remove(archive());
  store().removeCar(stranger);
  EXPECT_FALSE(std::filesystem::exists(documents() / *stranger->carID()));
  EXPECT_EQ(store().carsInCache(), 1u);
  EXPECT_TRUE(std::filesystem::exists(archive()));
}

TEST_F(CarStoreTest, RemovingBeforeTheFirstLoadKeepsTheOtherCars) {
  auto keep = car("keep");
  auto drop = car("drop");
  store().addCar(keep);
  store().addCar(drop);
  store().persistArchive();
  restartProcess();
  store().removeCar(drop);
  restartProcess();
  EXPECT_EQ(names(store().cars()), (std::vector<std::string>{"keep"}));
}

TEST_F(CarStoreTest, PersistingBeforeTheFirstLoadLeavesTheArchiveAlone) {
  store().addCar(car("saved"));
  store().persistArchive();
  auto bytes = readFile(archive());
  restartProcess();
  EXPECT_TRUE(store().persistArchive());  // as at shutdown when no screen looked at the cars
  EXPECT_EQ(readFile(archive()), bytes);
}

TEST_F(CarStoreTest, RemovingAllEmptiesTheListButKeepsTheFolders) {
  auto a = car("a");
  store().addCar(a);
  store().removeAllCars();
  EXPECT_EQ(store().carsInCache(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(documents() / *a->carID()));
  restartProcess();
  EXPECT_TRUE(store().cars().empty());
}

TEST_F(CarStoreTest, UnreadableArchiveIsKeptAsideBeforeTheRebuiltListReplacesIt) {
  const std::string garbage = "not an archive at all";
  for (const char* kept : {"CarObjectsArchive.ar.unreadable", "CarObjectsArchive.ar.unreadable-2"}) {
    restartProcess();
    std::filesystem::create_directories(documents());
    ASSERT_TRUE(writeFileAtomically(archive(), garbage));
    LogCapture log;
    store().cars();
    EXPECT_EQ(log.count("[ERROR]"), 1u);
    store().addCar(car("new"));
    ASSERT_TRUE(store().persistArchive());
    EXPECT_EQ(readTextFile(documents() / kept), garbage);
  }
  // The second damage found the first "new" car's folder.
  restartProcess();
  auto kept = names(store().cars());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rfind("Recovered car ", 0), 0u) << kept[0];
  EXPECT_EQ(kept[1], "new");
}

TEST_F(CarStoreTest, UnreadableArchiveIsRebuiltFromTheCarFolders) {
  auto golf = car("Golf");
  auto polo = car("Polo");
  store().addCar(golf);
  store().addCar(polo);
  ASSERT_TRUE(store().persistArchive());
  const std::filesystem::path waiting = documents() / *polo->carID() / "SerializedScanToolResponses-x.json";
  ASSERT_TRUE(writeFileAtomically(waiting, std::string("[]")));
  // Not car folders: a name outside the identifier form, a lower-case one, a plain file.
  std::filesystem::create_directories(documents() / "Photos");
  std::filesystem::create_directories(documents() / "0f8fad5b-d9cb-469f-a165-70867728950e");
  ASSERT_TRUE(writeFileAtomically(documents() / "0F8FAD5B-D9CB-469F-A165-70867728950E", std::string("x")));
  ASSERT_TRUE(writeFileAtomically(archive(), std::string("damaged")));

  restartProcess();
  LogCapture log;
  auto recovered = store().cars();
  EXPECT_EQ(log.count("[ERROR]"), 1u);
  auto sortedIDs = std::vector<std::string>{*golf->carID(), *polo->carID()};
  std::sort(sortedIDs.begin(), sortedIDs.end());
  ASSERT_EQ(recovered.size(), 2u);
  for (std::size_t i = 0; i < recovered.size(); ++i) {
    EXPECT_EQ(recovered[i]->carID(), sortedIDs[i]);
    EXPECT_EQ(recovered[i]->name(), "Recovered car " + sortedIDs[i].substr(0, 8));
    EXPECT_FALSE(recovered[i]->existsOnServer());
    EXPECT_FALSE(recovered[i]->isSynchronized());
  }
  EXPECT_EQ(readTextFile(documents() / "CarObjectsArchive.ar.unreadable"), "damaged");
  EXPECT_TRUE(std::filesystem::exists(waiting));

  // The rebuilt list is written at once: the next start finds it without the damaged file.
  restartProcess();
  EXPECT_EQ(store().cars().size(), 2u);
  EXPECT_EQ(store().carForID(polo->carID())->name(), "Recovered car " + polo->carID()->substr(0, 8));
}

TEST_F(CarStoreTest, CarIdentifierOutsideTheUuidFormTouchesNothing) {
  const std::vector<std::string> bad = {
      "",
      "..",
      "../../victim",
      "/tmp/victim",
      "0f8fad5b-d9cb-469f-a165-70867728950e",   // lower case
      "0F8FAD5B-D9CB-469F-A165-70867728950",    // one short
      "0F8FAD5B-D9CB-469F-A165-70867728950E/",  // one long
      "0F8FAD5B-D9CB-469F-A165/../../../victim",
      "0F8FAD5BXD9CBX469FXA165X70867728950E",
      std::string("0F8FAD5B-D9CB-469F-A165-70867728950\0", 36),
  };
  std::filesystem::create_directories(home.root() / "victim");
  std::ofstream(home.root() / "victim" / "precious") << "data";
  store().cars();
  const auto before = everythingBelowHome();
  for (const auto& id : bad) {
    SCOPED_TRACE(id);
    auto odd = std::make_shared<CarObject>();
    odd->setCarID(id);
    LogCapture log;
    store().addCar(odd);
    EXPECT_FALSE(store().createDirectoryForCar(*odd));
    store().removeDirectoryForCar(*odd);
    store().removeCar(odd);
    EXPECT_FALSE(carfolder::removeUploadFile(id, "SerializedScanToolResponses-x.json"));
    EXPECT_TRUE(carfolder::uploadFilesForCarID(id).empty());
    EXPECT_GE(log.count("[ERROR]"), 4u);
    EXPECT_EQ(store().carsInCache(), 0u);
  }
  auto after = everythingBelowHome();
  std::erase(after, "data/Drivanta/CarObjectsArchive.ar");  // removeCar writes the (empty) list
  EXPECT_EQ(after, before);
}

}  // namespace
