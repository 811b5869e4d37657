// drivanta-cli download-cars: the account's car list as the server keeps it.
#include <cstdio>
#include <memory>

#include "app/SettingsManager.h"
#include "platform/VisibleText.h"
#include "server/QMServerTransaction.h"
#include "server/ServerFailure.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServerOption.h"

namespace {

class CarListWatcher : public QMServerTransactionDelegate {
 public:
  bool done = false;
  std::shared_ptr<QMServerResponse> response;
  std::optional<ServerFailure> failure;
  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& r) override {
    response = r;
    if (r) failure = failureForStatus(r->statusCode());
    done = true;
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& e) override {
    failure = ServerFailure::fromError(e);
    done = true;
  }
};

std::string textMember(const nlohmann::json& car, const char* name) {
  auto found = car.find(name);
  return found != car.end() && found->is_string() ? found->get<std::string>() : "";
}

int printCars(const std::shared_ptr<QMServerResponse>& response, const std::optional<ServerFailure>& failure, bool json) {
  const nlohmann::json* reply = response && response->jsonObject() ? &*response->jsonObject() : nullptr;
  if (reply && reply->is_object() && reply->contains("error")) {
    const auto& error = (*reply)["error"];
    return cli::fail(error.is_string() ? error.get<std::string>() : error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 1);
  }
  if (failure) return cli::fail(failure->message("the car list"), 1);
  nlohmann::ordered_json shown = nlohmann::ordered_json::array();
  if (reply && reply->is_object() && reply->contains("cars") && (*reply)["cars"].is_object()) {
    const auto& list = (*reply)["cars"];
    if (list.contains("car") && list["car"].is_array()) {
      for (const auto& car : list["car"]) {
        if (!car.is_object()) continue;
        shown.push_back({{"name", textMember(car, "name")},
                         {"year", textMember(car, "year")},
                         {"make", textMember(car, "make")},
                         {"model", textMember(car, "model")}});
      }
    }
  }
  if (shown.empty()) return cli::fail("Error while retrieving cars for your account", 1);
  if (json) {
    std::printf("%s\n", cli::jsonText(shown).c_str());
    return 0;
  }
  // The server's texts are shown, never obeyed by the terminal: one car, one line.
  for (const auto& car : shown) {
    auto field = [&car](const char* name) { return visibleText(car[name].get<std::string>()); };
    std::printf("%s\t%s\t%s\t%s\n", field("name").c_str(), field("year").c_str(), field("make").c_str(), field("model").c_str());
  }
  return 0;
}

int downloadCars(const std::vector<std::string>& args) {
  cli::Arguments options(args, {"--server"}, {"--json"});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("download-cars takes no argument " + options.positional()[0]);
  if (auto error = cli::beginServerCommand(options.value("--server"))) return cli::fail(*error);

  auto& settings = SettingsManager::defaultManager();
  auto request = std::make_unique<QMServerRequest>(settings.username(), settings.password());
  request->setRequestGetCarList();
  auto watcher = std::make_shared<CarListWatcher>();
  auto transaction = QMServerTransaction::initWithRequestDelegate(std::move(request), watcher);
  bool stopped = false;
  cli::runUntilDone([&] { return watcher->done; },
                    [&] {
                      transaction->cancel();
                      stopped = watcher->done = true;
                    });
  if (stopped) return cli::interrupted();
  return printCars(watcher->response, watcher->failure, options.flag("--json"));
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_downloadCarsCommand, "download-cars",
                     "download-cars [--json] [--server URL]  (the account's car list on the server)", downloadCars);
