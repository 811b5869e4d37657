// drivanta-server under load: uploads per second and the latency of each upload (p50,
// p99) with 1, 10 and 100 clients at once, each on its own keep-alive HTTPS connection
// uploading 100-reply files as the client writes them, each file new; on SQLite and on
// PostgreSQL behind one and two server processes; and the HTTPS layer alone ("http": each
// request a GET /health on the same keep-alive connections). The servers' resident memory
// is sampled every second. Everything runs on 127.0.0.1 (PostgreSQL on a socket); TMPDIR
// says where the databases go (/dev/shm keeps a busy disk out of the figures).
//
//   server_load [--seconds N] [--clients 1,10,100] [--rate UPLOADS_PER_SECOND]
//               [--engines sqlite,postgresql,postgresql-2,http]
//   server_load --long   10 minutes at 100 clients and 167 uploads/s (10,000 cars once a minute)
//                        per engine, for the memory; about 10 GB of database each
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Base64.h"
#include "scantool/ScanToolResponse.h"
#include "storage/UploadFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/syncserver/PostgresTestServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMarkerTime = 1700000000.5;  // the first reply's time, replaced per upload

struct LoadOptions {
  int seconds = 5;
  double rate = 0;  // uploads a second from all clients together; 0: as fast as they go
  std::vector<int> clients{1, 10, 100};
  std::vector<std::string> engines{"sqlite", "postgresql", "postgresql-2", "http"};
};

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

// A 100-reply upload file with a marker where each upload's own time goes.
std::string hundredReplyTemplate() {
  auto replies = nlohmann::ordered_json::array();
  for (int i = 0; i < 100; ++i) {
    ScanToolResponse reply;
    reply.setScanToolName("ELM327 v1.5");
    reply.setProtocol(6);
    reply.setMode(0x41);
    auto pid = static_cast<std::uint8_t>(i % 2 == 0 ? 0x0C : 0x0D);
    reply.setPid(pid);
    reply.setRawData(Bytes{0x41, pid, 0x1A, static_cast<std::uint8_t>(i)});
    reply.setData(pid == 0x0C ? Bytes{0x1A, static_cast<std::uint8_t>(i)} : Bytes{static_cast<std::uint8_t>(i)});
    reply.setLatitude(52.5 + i * 1e-5);
    reply.setLongitude(13.4);
    auto object = reply.proxyForJson();
    object["timestamp"] = kMarkerTime + i * 0.25;
    replies.push_back(object);
  }
  return uploadJsonTextOfObjects(replies);
}

long residentKiBOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

class ServerSet {
 public:
  ServerSet(const std::filesystem::path& folder, const std::string& databaseURL, int processes) {
    auto data = folder / "data";
    auto made = runProgram(DRIVANTA_SERVER_PROGRAM, {"make-certificate", "--data", data.string(), "127.0.0.1"}, folder);
    if (made.status != 0) throw std::runtime_error("make-certificate failed: " + made.err);
    certificate = (data / "cert.pem").string();
    for (int i = 0; i < processes; ++i) {
      std::vector<std::string> args{"--data", data.string(), "--listen", "127.0.0.1:0"};
      if (!databaseURL.empty()) args.insert(args.end(), {"--database", databaseURL});
      auto output = folder / ("run-" + std::to_string(i));
      std::filesystem::create_directories(output);
      _processes.push_back(std::make_unique<ChildProcess>(DRIVANTA_SERVER_PROGRAM, args, output));
      ports.push_back(portOf(*_processes.back()));
    }
  }
  ~ServerSet() {
    for (auto& process : _processes) {
      process->signal(SIGTERM);
      process->wait(std::chrono::seconds(10));
    }
  }
  long residentKiB() const {
    long total = 0;
    for (const auto& process : _processes) total += residentKiBOf(process->pid());
    return total;
  }

  std::vector<int> ports;
  std::string certificate;

 private:
  static int portOf(ChildProcess& process) {
    const std::string prefix = "listening on 127.0.0.1:";
    for (int turn = 0; turn < 3000; ++turn) {
      std::string out = process.standardOutput();
      if (out.rfind(prefix, 0) == 0 && out.find('\n') != std::string::npos) return std::stoi(out.substr(prefix.size()));
      if (process.wait(std::chrono::milliseconds(10))) break;
    }
    throw std::runtime_error("drivanta-server did not start: " + process.standardError());
  }
  std::vector<std::unique_ptr<ChildProcess>> _processes;
};

std::unique_ptr<httplib::SSLClient> clientFor(const ServerSet& servers, int port) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  client->set_ca_cert_path(servers.certificate.c_str());
  client->enable_server_certificate_verification(true);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);  // as libcurl, the real client, does
  client->set_read_timeout(30, 0);
  client->set_basic_auth("bench", "bench-password");
  return client;
}

struct RunFigures {
  std::size_t uploads = 0, failures = 0;
  double seconds = 0, p50 = 0, p99 = 0;
  long residentStart = 0, residentWarm = 0, residentPeak = 0, residentEnd = 0;  // warm: after 10 s
};

RunFigures runLoad(const ServerSet& servers, int clients, int seconds, const std::string& text, int round,
                   bool healthOnly, double rate) {
  // One account (made before), one car per client.
  auto setup = clientFor(servers, servers.ports[0]);
  std::string cars = "[";
  for (int c = 0; c < clients; ++c) {
    cars += (c ? "," : "") + std::string("{\"car_id\":\"r") + std::to_string(round) + "-c" + std::to_string(c) +
            "\",\"name\":\"Car " + std::to_string(round) + "-" + std::to_string(c) + "\"}";
  }
  cars += "]";
  auto made = setup->Post("/api/v2/cars/", cars, "application/json");
  if (!made || made->status != 201) throw std::runtime_error("the cars were not made");

  const std::string marker = "1700000000.5";
  const auto at = text.find(marker);
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::size_t> failures(static_cast<std::size_t>(clients), 0);
  std::vector<std::thread> threads;
  const auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto& mine = latencies[static_cast<std::size_t>(c)];
      auto client = clientFor(servers, servers.ports[static_cast<std::size_t>(c) % servers.ports.size()]);
      const std::string path = "/api/v2/cars/r" + std::to_string(round) + "-c" + std::to_string(c) + "/responses/";
      const auto interval = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(rate > 0 ? clients / rate : 0.0));
      auto next = Clock::now() + interval * c / clients;  // spread out, not all at once
      for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        if (rate > 0) {
          std::this_thread::sleep_until(next);
          next += interval;
        }
        // A file of its own: the same length, its first time unique.
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "1%011zu", (static_cast<std::size_t>(c) << 28) + n);
        std::string body = text;
        body.replace(at, marker.size(), stamp);
        auto begin = Clock::now();
        auto reply = healthOnly ? client->Get("/api/health") : client->Post(path, body, "application/json");
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (reply && reply->status == (healthOnly ? 200 : 201)) {
          mine.push_back(ms);
        } else if (failures[static_cast<std::size_t>(c)]++ == 0 && c == 0) {
          std::string why = reply ? std::to_string(reply->status) + " " + reply->body : httplib::to_string(reply.error());
          std::fprintf(stderr, "upload failed: %s\n", why.c_str());
        }
      }
    });
  }
  RunFigures figures;
  figures.residentStart = servers.residentKiB();
  for (int second = 0; second < seconds; ++second) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long resident = servers.residentKiB();
    figures.residentPeak = std::max(figures.residentPeak, resident);
    if (second + 1 == std::min(10, seconds)) figures.residentWarm = resident;
  }
  stop = true;
  for (auto& thread : threads) thread.join();
  figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  figures.residentEnd = servers.residentKiB();
  std::vector<double> all;
  for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
  for (auto count : failures) figures.failures += count;
  figures.uploads = all.size();
  std::sort(all.begin(), all.end());
  auto percentile = [&all](double p) {
    return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * static_cast<double>(all.size())))];
  };
  figures.p50 = percentile(0.50);
  figures.p99 = percentile(0.99);
  return figures;
}

void runEngine(const std::string& engine, const LoadOptions& options, const std::string& text) {
  TemporaryHome home;
  std::string url;
  if (engine.rfind("postgresql", 0) == 0) {
    std::string whyNot;
    auto* postgres = PostgresTestServer::shared(whyNot);
    if (!postgres) {
      std::printf("%-13s skipped: %s\n", engine.c_str(), whyNot.c_str());
      return;
    }
    url = postgres->newDatabaseURL();
  }
  ServerSet servers(home.root(), url, engine == "postgresql-2" ? 2 : 1);
  auto setup = clientFor(servers, servers.ports[0]);
  auto account = setup->Post("/api/v2/accounts/", R"([{"username":"bench","password":"bench-password"}])",
                             "application/json");
  if (!account || account->status != 201) throw std::runtime_error("the account was not made");
  int round = 0;
  for (int clients : options.clients) {
    auto f = runLoad(servers, clients, options.seconds, text, round++, engine == "http", options.rate);
    std::printf("%-13s %3d clients  %7.0f requests/s  p50 %6.2f ms  p99 %6.2f ms  failed %zu  server RSS %ld, "
                "after 10 s %ld, peak %ld, end %ld KiB\n",
                engine.c_str(), clients, static_cast<double>(f.uploads) / f.seconds, f.p50, f.p99, f.failures,
                f.residentStart, f.residentWarm, f.residentPeak, f.residentEnd);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  LoadOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--long") {
      // 10,000 cars uploading once a minute.
      options.seconds = 600;
      options.rate = 167;
      options.clients = {100};
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--rate" && i + 1 < argc) {
      options.rate = std::max(0.0, std::atof(argv[++i]));
    } else if (arg == "--clients" && i + 1 < argc) {
      options.clients.clear();
      for (const auto& item : splitList(argv[++i])) options.clients.push_back(std::max(1, std::atoi(item.c_str())));
    } else if (arg == "--engines" && i + 1 < argc) {
      options.engines = splitList(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: server_load [--seconds N] [--clients 1,10,100] [--rate UPLOADS_PER_SECOND] "
                           "[--engines sqlite,postgresql,postgresql-2,http] [--long]\n");
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string text = hundredReplyTemplate();
  std::printf("each upload: %zu bytes, 100 replies; %d s per run\n", text.size(), options.seconds);
  try {
    for (const auto& engine : options.engines) runEngine(engine, options, text);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "server_load: %s\n", error.what());
    return 1;
  }
  return 0;
}
