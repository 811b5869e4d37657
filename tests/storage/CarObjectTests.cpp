#include <gtest/gtest.h>

#include <set>

#include "platform/Uuid.h"
#include "storage/CarObject.h"

TEST(CarObject, NewCarHasAFreshUpperCaseIdentifierAndNothingElse) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    auto car = CarObject::newCar();
    ASSERT_TRUE(car->carID());
    const std::string& id = *car->carID();
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-') << id;
    EXPECT_TRUE(isCanonicalUUID(id)) << id;  // hex digits in upper case only
    EXPECT_TRUE(seen.insert(id).second) << "identifier repeated: " << id;
  }
  auto car = CarObject::newCar();
  EXPECT_FALSE(car->name() || car->owner() || car->VIN() || car->year() || car->make() || car->model() ||
               car->pictureURL());
  EXPECT_FALSE(car->lastUpload());
  EXPECT_FALSE(car->existsOnServer() || car->isSynchronized() || car->syncInProgress());
  EXPECT_EQ(car->averageMPG(), 0.0);
}

TEST(CarObject, ArchiveKeepsStoredFieldsAndResetsRunTimeOnes) {
  CarObject car;
  car.setCarID(CarObject::createIDForCar());
  car.setName(std::string("Blue \"one\""));
  car.setOwner(std::string("Kim"));
  car.setVIN(std::string("1HGCM82633A004352"));
  car.setYear(std::string("2004"));
  car.setMake(std::string("Honda"));
  car.setModel(std::string("Accord"));
  car.setPictureURL(std::string("https://example.invalid/car.png"));
  car.setAverageMPG(31.415926535897931);
  car.setLastUpload(1275395696.25);
  car.setExistsOnServer(true);
  car.setSynchronized(true);
  car.setSyncInProgress(true);
  car.setNumResponses(7);
  car.setCurrentResponse(3);

  KeyedArchive coder;
  car.encodeWithCoder(coder);
  auto parsed = KeyedArchive::parse(coder.serialize());
  ASSERT_TRUE(parsed);
  auto back = CarObject::initWithCoder(*parsed);
  EXPECT_EQ(back->carID(), car.carID());
  EXPECT_EQ(back->name(), car.name());
  EXPECT_EQ(back->owner(), car.owner());
  EXPECT_EQ(back->VIN(), car.VIN());
  EXPECT_EQ(back->year(), car.year());
  EXPECT_EQ(back->make(), car.make());
  EXPECT_EQ(back->model(), car.model());
  EXPECT_EQ(back->pictureURL(), car.pictureURL());
  EXPECT_EQ(back->averageMPG(), car.averageMPG());
  EXPECT_EQ(back->lastUpload(), car.lastUpload());
  EXPECT_TRUE(back->existsOnServer());
  EXPECT_TRUE(back->isSynchronized());
  EXPECT_FALSE(back->syncInProgress());
  EXPECT_EQ(back->numResponses(), 0u);
  EXPECT_EQ(back->currentResponse(), 0u);
}

TEST(CarObject, NeverUploadedCarReadsBackWith1970AndMissingKeysGiveDefaults) {
  auto car = CarObject::newCar();
  KeyedArchive coder;
  car->encodeWithCoder(coder);
  auto back = CarObject::initWithCoder(*KeyedArchive::parse(coder.serialize()));
  ASSERT_TRUE(back->lastUpload());
  EXPECT_EQ(*back->lastUpload(), 0.0);  // 1970-01-01 00:00:00 UTC
  EXPECT_FALSE(back->name());           // absent texts were written and stay absent

  auto empty = CarObject::initWithCoder(KeyedArchive{});
  EXPECT_FALSE(empty->carID());
  EXPECT_EQ(empty->averageMPG(), 0.0);
  EXPECT_EQ(empty->lastUpload(), 0.0);
  EXPECT_FALSE(empty->existsOnServer() || empty->isSynchronized());
}

TEST(CarObject, JsonFormStopsAtTheFirstAbsentMember) {
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  struct Case {
    OptionalText carID, name, year, make, model;
    std::string json;
  };
  const Case cases[] = {
      {id, "Van", "2004", "Ford", "Transit",
       R"({"car_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Van","year":"2004","make":"Ford","model":"Transit"})"},
      {std::nullopt, "Van", "2004", "Ford", "Transit", "{}"},
      {id, "Van", std::nullopt, "Ford", "Transit", R"({"car_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Van"})"},
      {id, "Van", "2004", "Ford", std::nullopt,
       R"({"car_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Van","year":"2004","make":"Ford"})"},
      {id, "say \"hi\"\n", "", std::nullopt, std::nullopt,
       R"({"car_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"say \"hi\"\n","year":""})"},
  };
  for (const auto& c : cases) {
    CarObject car;
    car.setCarID(c.carID);
    car.setName(c.name);
    car.setYear(c.year);
    car.setMake(c.make);
    car.setModel(c.model);
    car.setVIN(std::string("never sent"));
    EXPECT_EQ(car.proxyForJson().dump(), c.json);
  }
}

// An archive written before cars kept a VIN: the same keys in the same order, no "VIN".
TEST(CarObject, AnArchiveWithoutAVinReadsAsBeforeAndKeepsItsKeys) {
  KeyedArchive old;
  old.encodeText("CarID", std::string("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  old.encodeText("Name", std::string("Van"));
  old.encodeText("Owner", std::nullopt);
  old.encodeText("Year", std::string("2004"));
  old.encodeText("Make", std::string("Ford"));
  old.encodeText("Model", std::string("Transit"));
  old.encodeText("PictureURL", std::nullopt);
  old.encodeDouble("AverageMPG", 24.5);
  old.encodeDouble("LastUpload", 1275395696.25);
  old.encodeBool("ExistsOnServer", true);
  old.encodeBool("Synchronized", false);
  auto parsed = KeyedArchive::parse(old.serialize());
  ASSERT_TRUE(parsed);
  auto car = CarObject::initWithCoder(*parsed);
  EXPECT_FALSE(car->VIN());
  EXPECT_EQ(car->carID(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
  EXPECT_EQ(car->name(), "Van");
  EXPECT_EQ(car->year(), "2004");
  EXPECT_EQ(car->make(), "Ford");
  EXPECT_EQ(car->model(), "Transit");
  EXPECT_EQ(car->averageMPG(), 24.5);
  EXPECT_EQ(car->lastUpload(), 1275395696.25);
  EXPECT_TRUE(car->existsOnServer());

  // Written again, every old key stands as it was, in its order; the VIN is one key more.
  for (const OptionalText& vin : {OptionalText(), OptionalText("1FADP3F29DL000001")}) {
    car->setVIN(vin);
    KeyedArchive again;
    car->encodeWithCoder(again);
    std::vector<KeyedArchive::Entry> others;
    for (const auto& entry : again.entries()) {
      if (entry.key != "VIN") others.push_back(entry);
    }
    EXPECT_EQ(others, old.entries());
    EXPECT_EQ(again.entries().size(), old.entries().size() + 1);
    EXPECT_EQ(CarObject::initWithCoder(*KeyedArchive::parse(again.serialize()))->VIN(), vin);
  }
}
