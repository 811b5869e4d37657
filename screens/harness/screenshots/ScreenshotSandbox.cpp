#include "screens/harness/screenshots/ScreenshotSandbox.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Alerts.h"
#include "app/SettingsManager.h"
#include "platform/CredentialStore.h"
#include "platform/KeyValueStore.h"
#include "screens/kit/AppWindow.h"
#include "screens/kit/NavigationBar.h"
#include "screens/kit/NavigationController.h"
#include "screens/kit/WindowAlertPresenter.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"

namespace {

struct Sandboxes {
  std::vector<std::filesystem::path> folders;
  ~Sandboxes() {
    std::error_code ignored;
    for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
  }
};

Sandboxes& sandboxes() {
  static Sandboxes all;
  return all;
}

}  // namespace

void useFreshScreenshotHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drivanta-screenshots-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  std::filesystem::path root = pattern;
  sandboxes().folders.push_back(root);
  std::filesystem::create_directories(root / "data");
  std::filesystem::create_directories(root / "config");
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  KeyValueStore::setStandard(nullptr);
  CredentialStore::setStandard(std::make_shared<MemoryCredentialStore>());
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
  ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  auto& settings = SettingsManager::defaultManager();
  settings.setScanToolIPAddress("192.168.0.10");
  settings.setScanToolPortNumber(35000);
  settings.setPreviouslyRun(true);
}

CarObjectPtr addScreenshotCar(const std::string& name, const std::string& year, const std::string& make,
                              const std::string& model, double mpg, bool synchronized) {
  auto car = CarObject::newCar();
  car->setName(name);
  car->setYear(year);
  car->setMake(make);
  car->setModel(model);
  car->setAverageMPG(mpg);
  car->setSynchronized(synchronized);
  car->setExistsOnServer(synchronized);
  car->setLastUpload(1797000000.0);  // a fixed moment, so the pictures do not change every day
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  return car;
}

std::unique_ptr<QWidget> screenshotWindow(Screen* root) {
  auto window = std::make_unique<AppWindow>(root);
  window->resize(320, 480);
  // As the car list sets it when it first appears.
  window->navigationController()->navigationBar()->setBarStyle(BarStyle::Black);
  window->navigationController()->navigationBar()->setTintColor(QColor::fromRgbF(0.3f, 0.3f, 0.3f));
  Alerts::setPresenter(std::make_shared<WindowAlertPresenter>(window.get()));
  return window;
}
