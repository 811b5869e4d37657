// Uploading waiting files to the local HTTPS server: files per second, and the
// process's resident memory while the run goes on, which must stay flat however
// many files there are (one file in memory at a time).
#include <benchmark/benchmark.h>

#include "app/SettingsManager.h"
#include "bench/support/BenchSupport.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "server/QMBulkResponseUploader.h"
#include "server/UploadDelegateRules.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/UploadFile.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestSupport.h"

namespace {

std::string hundredReplies() {
  ScanToolResponseList replies;
  for (int i = 0; i < 100; ++i) {
    auto reply = std::make_shared<ScanToolResponse>();
    reply->setScanToolName("ELM327 v1.5");
    reply->setProtocol(6);
    reply->setRawData(Bytes{0x41, 0x0C, 0x1A, static_cast<std::uint8_t>(i)});
    reply->setData(Bytes{0x1A, static_cast<std::uint8_t>(i)});
    reply->setMode(0x41);
    reply->setPid(0x0C);
    reply->setLatitude(52.5 + i * 1e-5);
    reply->setLongitude(13.4);
    replies.push_back(reply);
  }
  return uploadJsonText(replies);
}

class CountingDelegate : public QMBulkResponseUploaderDelegate {
 public:
  bool done = false;
  std::size_t files = 0;
  long residentAfterFirstFiles = 0;
  long residentPeak = 0;
  void responseUploaderDidStartCarUploadTotalResponses(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                        std::uint32_t total) override {
    uploadrules::carUploadDidStart(*car, total);
  }
  void responseUploaderDidFinishCarUploadAtPath(QMBulkResponseUploader&, const CarObjectPtr& car,
                                                 const std::filesystem::path& path) override {
    uploadrules::carFileWasAccepted(*car, path);
    ++files;
    long resident = residentKiB();
    if (files == 10) residentAfterFirstFiles = resident;
    residentPeak = std::max(residentPeak, resident);
  }
  void responseUploaderDidFinishCar(QMBulkResponseUploader&, const CarObjectPtr& car) override {
    uploadrules::carUploadDidFinish(*car);
  }
  void responseUploadDidFail(QMBulkResponseUploader&) override { done = true; }
  void responseUploadDidFinish(QMBulkResponseUploader&) override { done = true; }
};

void BM_UploadWaitingFiles(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);
  const auto fileCount = static_cast<int>(state.range(0));
  TemporaryHome home;
  HttpsTestServer server;
  server.setKeepsBodies(false);
  server.setScript([](const RecordedRequest&) { return ScriptedReply::json(201, "{}"); });
  SettingsManager::defaultManager().setServerURL(server.baseURL());
  auto car = CarObject::newCar();
  car->setName("Bench");
  car->setExistsOnServer(true);
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  const std::string text = hundredReplies();
  auto folder = *carfolder::pathForCarID(car->carID());

  std::size_t uploaded = 0;
  long growth = 0;
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < fileCount; ++i) {
      writeFileAtomically(folder / uploadFileName(1275395696 + i, 1), text);
    }
    auto delegate = std::make_shared<CountingDelegate>();
    auto uploader = QMBulkResponseUploader::initWithCarsUsernamePasswordServer({car}, "bench", "bench-password",
                                                                              server.baseURL());
    uploader->setDelegate(delegate);
    state.ResumeTiming();
    uploader->startUpload();
    uploader.reset();
    pumpUntil([&] { return delegate->done; }, std::chrono::minutes(5));
    state.PauseTiming();
    pumpFor(std::chrono::milliseconds(10));  // let the worker end before the next round
    uploaded += delegate->files;
    growth = std::max(growth, delegate->residentPeak - delegate->residentAfterFirstFiles);
    peak = std::max(peak, delegate->residentPeak);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(uploaded));
  state.SetBytesProcessed(static_cast<std::int64_t>(uploaded * text.size()));
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["rss_peak_KiB"] = static_cast<double>(peak);
  state.counters["rss_growth_after_10_files_KiB"] = static_cast<double>(growth);
  state.counters["files_uploaded"] = static_cast<double>(uploaded);
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
}
BENCHMARK(BM_UploadWaitingFiles)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
