// Costs of the reply cache: one cached reply with its journal line, one 100-reply flush,
// archive write and read, memory per reply; drivanta-cli export of a long recording.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/BenchSupport.h"
#include "platform/Base64.h"
#include "platform/Log.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ReplyHistory.h"
#include "storage/ReplyJournal.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kCar = "0F8FAD5B-D9CB-469F-A165-70867728950E";

ScanToolResponsePtr typicalReply(std::uint32_t n) {
  auto reply = std::make_shared<ScanToolResponse>();
  reply->setScanToolName(std::string("ELM327"));
  reply->setProtocol(6);
  reply->setMode(0x41);
  reply->setPid(0x0C);
  reply->setData(Bytes{0x1A, static_cast<std::uint8_t>(n)});
  reply->setRawData(Bytes{0x41, 0x0C, 0x1A, static_cast<std::uint8_t>(n)});
  reply->updateLocation(Position{48.858370123 + n * 1e-7, 2.294481234, 35.2, 4.7, 6.1, 13.88, 0});
  return reply;
}

struct Quiet {
  Quiet() { diagnosticlog::setEchoToStandardError(false); }
  ~Quiet() { diagnosticlog::setEchoToStandardError(true); }
};

ScanToolResponseCacheManager& cache() { return ScanToolResponseCacheManager::defaultCacheManager(); }

// Puts an archive of count replies into the car folder.
void writeReplyArchive(std::size_t count) {
  std::vector<KeyedArchive> records(count);
  for (std::size_t i = 0; i < count; ++i) typicalReply(static_cast<std::uint32_t>(i))->encodeWithCoder(records[i]);
  carfolder::createFolder(kCar);
  writeArchiveList(*carfolder::pathForCarID(kCar) / "ScanToolResponseArchive.ar", "ScanToolResponses", records);
}

void BM_Flush100Replies(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  cache().resetForTesting();
  writeReplyArchive(100);
  cache().loadArchive(kCar);  // 100 replies waiting, as when the 100th arrives
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache().flushResponsesToDisk(kCar));
    state.PauseTiming();
    for (const auto& file : carfolder::uploadFilesForCarID(kCar)) {
      bytes = std::filesystem::file_size(file);
      std::filesystem::remove(file);
    }
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["bytes_per_reply"] = static_cast<double>(bytes) / 100.0;
  cache().resetForTesting();
}
BENCHMARK(BM_Flush100Replies)->Unit(benchmark::kMicrosecond);

// What the dashboard pays per reply: the journal line (synced at most once a second)
// and, every hundredth reply, the flush into an upload file.
void BM_CacheOneReply(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  cache().resetForTesting();
  std::uint32_t n = 0;
  for (auto _ : state) cache().addScanToolResponseForCar(typicalReply(n++), kCar);
  state.counters["upload_files"] = static_cast<double>(carfolder::uploadFilesForCarID(kCar).size());
  cache().resetForTesting();
}
BENCHMARK(BM_CacheOneReply)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The journal's share of it: one appended line.
void BM_JournalOneReply(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  carfolder::createFolder(kCar);
  auto journal = ReplyJournal::open(*carfolder::pathForCarID(kCar));
  const auto reply = typicalReply(7)->proxyForJson();
  for (auto _ : state) journal->append(reply);
  const auto written = std::filesystem::file_size(journal->path());
  state.counters["line_bytes"] = static_cast<double>(written) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_JournalOneReply)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_PersistArchive(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  cache().resetForTesting();
  writeReplyArchive(static_cast<std::size_t>(state.range(0)));
  cache().loadArchive(kCar);
  for (auto _ : state) cache().persistArchiveForCar(kCar);
  state.counters["archive_bytes"] =
      static_cast<double>(std::filesystem::file_size(*carfolder::pathForCarID(kCar) / "ScanToolResponseArchive.ar"));
  state.SetComplexityN(state.range(0));
  cache().resetForTesting();
}
BENCHMARK(BM_PersistArchive)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadArchive(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  cache().resetForTesting();
  writeReplyArchive(static_cast<std::size_t>(state.range(0)));
  double bytesPerReply = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cache().resetForTesting();
    auto before = mallinfo2().uordblks;
    state.ResumeTiming();
    cache().loadArchive(kCar);
    state.PauseTiming();
    bytesPerReply = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(state.range(0));
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_cached_reply"] = bytesPerReply;
  state.SetComplexityN(state.range(0));
  cache().resetForTesting();
}
BENCHMARK(BM_LoadArchive)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A recording as the history holds it: five PIDs in turn, 20 replies a second; RPM and
// air flow change with every reply, speed every few, temperature and trims slowly.
nlohmann::ordered_json recordedReplies(std::size_t count) {
  auto replies = nlohmann::ordered_json::array();
  const std::uint32_t pids[] = {0x0C, 0x0D, 0x05, 0x14, 0x10};
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint32_t pid = pids[n % 5];
    auto b = [&](std::size_t value) { return static_cast<std::uint8_t>(value % 256); };
    Bytes data = pid == 0x0C   ? Bytes{b(0x10 + (n * 7 / 256) % 0x30), b(n * 7)}
                 : pid == 0x0D ? Bytes{b((n / 25) % 140)}
                 : pid == 0x05 ? Bytes{b(0x50 + (n / 2000) % 40)}
                 : pid == 0x14 ? Bytes{b(0x40 + (n / 40) % 0x60), b(0x80 + (n / 400) % 20)}
                               : Bytes{b(1 + (n * 3 / 256) % 4), b(n * 3)};
    auto reply = typicalReply(0)->proxyForJson();
    reply["timestamp"] = 1766083200.0 + static_cast<double>(n) * 0.05;
    reply["ecuAddress"] = 0x7E8;
    reply["pid"] = pid;
    reply["data"] = base64StringFromData(data);
    replies.push_back(std::move(reply));
  }
  return replies;
}

// Runs the program with standard output to /dev/null; its wall time and peak memory.
struct ChildCost {
  double seconds = 0;
  long maxResidentKiB = 0;
};
ChildCost runToNull(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

// drivanta-cli export --csv of a car with this many replies in its history.
void BM_ExportCsv(benchmark::State& state) {
  Quiet quiet;
  TemporaryHome home;
  cache().resetForTesting();
  auto car = CarObject::newCar();
  CarObjectCacheManager::defaultCacheManager().addCar(car);
  CarObjectCacheManager::defaultCacheManager().persistArchive();
  const auto count = static_cast<std::size_t>(state.range(0));
  ReplyHistory::defaultHistory().addUploadFile(*car->carID(), "recording", recordedReplies(count));
  malloc_trim(0);  // the child's peak counts what it shares with this process until its exec
  state.counters["bench_rss_KiB"] = static_cast<double>(residentKiB());
  ChildCost cost;
  for (auto _ : state) {
    cost = runToNull({DRIVANTA_CLI_PROGRAM, "export", "--car", *car->carID(), "--csv"});
    state.SetIterationTime(cost.seconds);
  }
  state.counters["replies"] = static_cast<double>(count);
  state.counters["max_rss_KiB"] = static_cast<double>(cost.maxResidentKiB);
  cache().resetForTesting();
  CarObjectCacheManager::defaultCacheManager().resetForTesting();
}
BENCHMARK(BM_ExportCsv)->Arg(100000)->Arg(200000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
