#include "server/CarListReply.h"

#include <nlohmann/json.hpp>

#include "platform/Uuid.h"
#include "server/QMServerResponse.h"

namespace {

OptionalText listedText(const nlohmann::json& car, const char* name) {
  auto member = car.find(name);
  if (member == car.end()) return std::nullopt;
  if (member->is_string()) return member->get<std::string>();
  if (member->is_number()) return member->dump();
  return std::nullopt;
}

ListedCar listedCar(const nlohmann::json& car) {
  ListedCar listed{listedText(car, "name"), listedText(car, "year"), listedText(car, "make"),
                   listedText(car, "model"), listedText(car, "car_id")};
  if (listed.carID && !isCanonicalUUID(*listed.carID)) listed.carID.reset();
  return listed;
}

std::vector<ListedCar> listedCars(const nlohmann::json& reply) {
  std::vector<ListedCar> cars;
  auto list = reply.find("cars");
  if (list == reply.end() || !list->is_object()) return cars;
  auto elements = list->find("car");
  if (elements == list->end() || !elements->is_array()) return cars;
  for (const auto& element : *elements) {
    if (element.is_object()) cars.push_back(listedCar(element));
  }
  return cars;
}

}  // namespace

CarListReply readCarListReply(const QMServerResponse* response) {
  CarListReply reply;
  const auto* json = response && response->jsonObject() && response->jsonObject()->is_object()
                         ? &*response->jsonObject()
                         : nullptr;
  if (json) {
    auto error = json->find("error");
    if (error != json->end() && !error->is_null()) {
      reply.outcome = CarListReply::Outcome::ServerError;
      reply.serverError = error->is_string() ? error->get<std::string>()
                                             : error->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return reply;
    }
  }
  if (response && response->isError()) {
    reply.outcome = CarListReply::Outcome::Refused;
    reply.statusCode = response->statusCode();
    return reply;
  }
  if (json) reply.cars = listedCars(*json);
  if (!reply.cars.empty()) reply.outcome = CarListReply::Outcome::Cars;
  return reply;
}
