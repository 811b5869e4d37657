#include "storage/CarObject.h"

#include "platform/Uuid.h"

CarObjectPtr CarObject::newCar() {
  auto car = std::make_shared<CarObject>();
  car->_carID = createIDForCar();
  return car;
}

std::string CarObject::createIDForCar() { return makeUUIDString(); }

void CarObject::encodeWithCoder(KeyedArchive& coder) const {
  coder.encodeText("CarID", _carID);
  coder.encodeText("Name", _name);
  coder.encodeText("Owner", _owner);
  coder.encodeText("VIN", _VIN);
  coder.encodeText("Year", _year);
  coder.encodeText("Make", _make);
  coder.encodeText("Model", _model);
  coder.encodeText("PictureURL", _pictureURL);
  coder.encodeDouble("AverageMPG", _averageMPG);
  coder.encodeDouble("LastUpload", _lastUpload.value_or(0.0));
  coder.encodeBool("ExistsOnServer", _existsOnServer);
  coder.encodeBool("Synchronized", _synchronized);
}

CarObjectPtr CarObject::initWithCoder(const KeyedArchive& coder) {
  auto car = std::make_shared<CarObject>();
  car->takeArchivedFields(coder);
  return car;
}

void CarObject::takeArchivedFields(const KeyedArchive& coder) {
  _carID = coder.decodeText("CarID");
  _name = coder.decodeText("Name");
  _owner = coder.decodeText("Owner");
  _VIN = coder.decodeText("VIN");
  _year = coder.decodeText("Year");
  _make = coder.decodeText("Make");
  _model = coder.decodeText("Model");
  _pictureURL = coder.decodeText("PictureURL");
  _averageMPG = coder.decodeDouble("AverageMPG");
  // A car never uploaded was written as 0 and so reads back as 1970-01-01.
  _lastUpload = coder.decodeDouble("LastUpload");
  _existsOnServer = coder.decodeBool("ExistsOnServer");
  _synchronized = coder.decodeBool("Synchronized");
}

nlohmann::ordered_json CarObject::proxyForJson() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  const std::pair<const char*, const OptionalText*> members[] = {
      {"car_id", &_carID}, {"name", &_name}, {"year", &_year}, {"make", &_make}, {"model", &_model}};
  for (const auto& [key, value] : members) {
    if (!*value) break;
    object[key] = **value;
  }
  return object;
}
