// Costs of the reply cache: one cached reply with its journal line, one 100-reply flush,
// archive write and read, memory per reply.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "platform/Log.h"
#include "storage/ArchiveFile.h"
#include "storage/CarFolder.h"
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

}  // namespace

BENCHMARK_MAIN();
