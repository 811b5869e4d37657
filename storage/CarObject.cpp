#include "storage/CarObject.h"

#include <utility>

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

namespace {

// Merging another program's archive into a car that a sync thread is reading (its id)
// must not write the fields that did not change.
template <typename Field, typename Value>
void takeIfChanged(Field& field, Value value) {
  if (!(field == value)) field = std::move(value);
}

}  // namespace

void CarObject::takeArchivedFields(const KeyedArchive& coder) {
  takeIfChanged(_carID, coder.decodeText("CarID"));
  takeIfChanged(_name, coder.decodeText("Name"));
  takeIfChanged(_owner, coder.decodeText("Owner"));
  takeIfChanged(_VIN, coder.decodeText("VIN"));
  takeIfChanged(_year, coder.decodeText("Year"));
  takeIfChanged(_make, coder.decodeText("Make"));
  takeIfChanged(_model, coder.decodeText("Model"));
  takeIfChanged(_pictureURL, coder.decodeText("PictureURL"));
  takeIfChanged(_averageMPG, coder.decodeDouble("AverageMPG"));
  // A car never uploaded was written as 0 and so reads back as 1970-01-01.
  takeIfChanged(_lastUpload, coder.decodeDouble("LastUpload"));
  _existsOnServer = coder.decodeBool("ExistsOnServer");  // atomic: safe to write beside a sync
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
