// How fast a reply becomes the texts a dashboard row shows, and a code reply its code list.
// The allocation counter shows that decoding allocates nothing beyond the texts it returns
// (short texts live inside the string, so a coolant reply needs none at all).
#include <benchmark/benchmark.h>

#include "bench/sensors/AllocationCounter.h"
#include "platform/Log.h"
#include "sensors/Sensor.h"

namespace {

ScanToolResponsePtr serviceOneReply(std::uint32_t pid, Bytes data) {
  auto reply = std::make_shared<ScanToolResponse>();
  reply->setMode(0x41);
  reply->setPid(pid);
  reply->setData(std::move(data));
  return reply;
}

// One dashboard row's work per reply: accept it (recording its history), then both texts.
void decodeReplyIntoTexts(benchmark::State& state, std::uint32_t pid, Bytes data, bool secondMeasurement) {
  auto sensor = Sensor::sensorForPID(pid);
  ScanToolResponsePtr reply = serviceOneReply(pid, std::move(data));
  for (int i = 0; i < 64; ++i) sensor->setCurrentResponse(reply);  // history at its steady state
  std::size_t before = allocationCount();
  for (auto _ : state) {
    sensor->setCurrentResponse(reply);
    std::string first = sensor->valueStringForMeasurement1(true);
    std::string second = secondMeasurement ? *sensor->valueStringForMeasurement2(true)
                                           : sensor->valueStringForMeasurement1(false);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs/reply"] =
      benchmark::Counter(static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_CoolantMetricAndImperialTexts(benchmark::State& state) {
  decodeReplyIntoTexts(state, 0x05, {0x7B}, false);
}
BENCHMARK(BM_CoolantMetricAndImperialTexts);

void BM_OxygenSensorBothMeasurementTexts(benchmark::State& state) {
  decodeReplyIntoTexts(state, 0x14, {0x5A, 0x80}, true);
}
BENCHMARK(BM_OxygenSensorBothMeasurementTexts);

void BM_TroubleCodesForSixCodeReply(benchmark::State& state) {
  diagnosticlog::setEchoToStandardError(false);  // the DEBUG line per call still gets made
  ScanToolResponse reply;
  reply.setMode(0x43);
  reply.setData(Bytes{0x01, 0x33, 0x03, 0x01, 0x41, 0x23, 0x81, 0x00, 0xC1, 0x05, 0x3F, 0xFF});
  for (auto _ : state) {
    auto codes = Sensor::troubleCodesForResponse(reply);
    benchmark::DoNotOptimize(codes);
  }
  state.SetItemsProcessed(state.iterations());
  diagnosticlog::setEchoToStandardError(true);
}
BENCHMARK(BM_TroubleCodesForSixCodeReply);

}  // namespace

BENCHMARK_MAIN();
