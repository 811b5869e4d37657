// drivanta-cli download-cars: the account's car list as the server keeps it.
#include <cstdio>
#include <memory>

#include "app/SettingsManager.h"
#include "platform/VisibleText.h"
#include "server/CarListReply.h"
#include "server/QMServerTransaction.h"
#include "server/ServerFailure.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServerOption.h"

namespace {

class CarListWatcher : public QMServerTransactionDelegate {
 public:
  bool done = false;
  std::shared_ptr<QMServerResponse> response;
  std::optional<ServerFailure> unreachable;
  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& r) override {
    response = r;
    done = true;
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& e) override {
    unreachable = ServerFailure::fromError(e);
    done = true;
  }
};

int printCars(const CarListReply& reply, bool json) {
  switch (reply.outcome) {
    case CarListReply::Outcome::ServerError: return cli::fail(reply.serverError, 1);
    case CarListReply::Outcome::Refused: return cli::fail(ServerFailure::refused(reply.statusCode).message("the car list"), 1);
    case CarListReply::Outcome::NoCars: return cli::fail("Error while retrieving cars for your account", 1);
    case CarListReply::Outcome::Cars: break;
  }
  if (json) {
    nlohmann::ordered_json shown = nlohmann::ordered_json::array();
    for (const auto& car : reply.cars) {
      shown.push_back({{"name", car.name.value_or("")},
                       {"year", car.year.value_or("")},
                       {"make", car.make.value_or("")},
                       {"model", car.model.value_or("")}});
    }
    std::printf("%s\n", cli::jsonText(shown).c_str());
    return 0;
  }
  // The server's texts are shown, never obeyed by the terminal: one car, one line.
  for (const auto& car : reply.cars) {
    auto field = [](const OptionalText& text) { return visibleText(text.value_or("")); };
    std::printf("%s\t%s\t%s\t%s\n", field(car.name).c_str(), field(car.year).c_str(), field(car.make).c_str(),
                field(car.model).c_str());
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
  if (watcher->unreachable) return cli::fail(watcher->unreachable->message("the car list"), 1);
  return printCars(readCarListReply(watcher->response.get()), options.flag("--json"));
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_downloadCarsCommand, "download-cars",
                     "download-cars [--json] [--server URL]  (the account's car list on the server)", downloadCars);
