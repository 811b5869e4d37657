#include "tools/drivanta-server/HttpsFrontend.h"

#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/VisibleText.h"
#include "tools/drivanta-server/ServerLog.h"

namespace httpsfrontend {
namespace {

using Clock = std::chrono::steady_clock;

// The library serves each connection on a worker of its own for as long as it stays open:
// with fewer workers than clients syncing at once, the rest wait in the queue (seconds at
// 100 clients with 16 workers).
constexpr int kWorkerThreads = 128;
// A client uploading file after file keeps its connection, rather than a new TLS handshake
// every 5 requests (the library's default).
constexpr std::size_t kRequestsPerConnection = 100;
constexpr time_t kReadTimeoutSeconds = 10;    // each read of a request
constexpr time_t kWriteTimeoutSeconds = 10;   // each write of a reply
constexpr time_t kKeepAliveSeconds = 2;       // an idle connection
constexpr auto kBodyDeadline = std::chrono::seconds(60);  // a whole request body
constexpr auto kDrainDeadline = std::chrono::milliseconds(4000);  // connections finishing after SIGTERM
constexpr auto kStopDeadline = std::chrono::milliseconds(4500);

// One request's number and start: the same worker thread reads, handles and logs it.
thread_local std::uint64_t t_requestID = 0;
thread_local Clock::time_point t_started;
thread_local bool t_routed = false;  // false: the library refused the request before routing
std::atomic<std::uint64_t> g_nextRequestID{1};

std::string errorBody(const std::string& why) { return nlohmann::json{{"error", why}}.dump(); }

void sendReply(httplib::Response& response, const SyncReply& reply) {
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  response.set_content(reply.body, reply.contentType);
}

// Known reasons for refusals that the HTTP library makes before any handler runs.
std::string reasonFor(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "no such resource";
    case 405: return "method not allowed here";
    case 408: return "the request took too long";
    case 411: return "the request needs a Content-Length";
    case 413: return "the request is too large";
    case 414: return "the request's address is too long";
    case 415: return "compressed requests are not taken";
    default: return status >= 500 ? "the server could not complete the request" : "the request was refused";
  }
}

// The worker pool, counting the connections it holds (queued or served). The library
// reads no further request of a connection once it is stopped, also not the first one
// of a connection just accepted, so a stop waits for the count to reach zero first.
class CountingPool : public httplib::TaskQueue {
 public:
  explicit CountingPool(std::atomic<int>& connections) : _pool(kWorkerThreads), _connections(connections) {}
  void enqueue(std::function<void()> work) override {
    ++_connections;
    _pool.enqueue([this, work = std::move(work)] {
      work();
      --_connections;
    });
  }
  void shutdown() override { _pool.shutdown(); }

 private:
  httplib::ThreadPool _pool;
  std::atomic<int>& _connections;
};

class Frontend {
 public:
  Frontend(const serveroptions::Serve& options, SyncService& service, WebView& webView)
      : _server(options.certificate.c_str(), options.key.c_str()), _service(service), _webView(webView) {}

  bool isValid() const { return _server.is_valid(); }
  int connections() const { return _connections.load(); }
  httplib::SSLServer& server() { return _server; }

  void setUp(std::size_t maxBody) {
    _server.new_task_queue = [this] { return new CountingPool(_connections); };
    _server.set_read_timeout(kReadTimeoutSeconds, 0);
    _server.set_write_timeout(kWriteTimeoutSeconds, 0);
    _server.set_keep_alive_timeout(kKeepAliveSeconds);
    // A reply goes out in more than one write: without this, each waits for the client's
    // delayed acknowledgement (40 ms a request).
    _server.set_tcp_nodelay(true);
    _server.set_keep_alive_max_count(kRequestsPerConnection);
    _server.set_payload_max_length(maxBody);
    _server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
      t_requestID = g_nextRequestID++;
      t_started = Clock::now();
      t_routed = true;
      // A compressed body could grow past every bound once inflated; a body without a
      // length has none to check up front.
      // The unread body ends the connection.
      if (request.has_header("Content-Encoding") && request.get_header_value("Content-Encoding") != "identity") {
        response.status = 415;
      } else if (request.has_header("Transfer-Encoding")) {
        response.status = 411;
      } else {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      response.set_header("Connection", "close");
      return httplib::Server::HandlerResponse::Handled;
    });
    auto plain = [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response, std::string());
    };
    _server.Get(".*", plain);
    _server.Delete(".*", plain);
    _server.Put(".*", plain);
    _server.Patch(".*", plain);
    _server.Post(".*", [this, maxBody](const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader) {
      std::string body;
      auto deadline = Clock::now() + kBodyDeadline;
      bool tooSlow = false;
      bool complete = reader([&](const char* data, std::size_t length) {
        if (Clock::now() > deadline) {
          tooSlow = true;
          return false;
        }
        if (body.size() + length > maxBody) return false;
        body.append(data, length);
        return true;
      });
      if (!complete) {
        response.status = tooSlow ? 408 : 413;
        response.set_header("Connection", "close");
        response.set_content(errorBody(reasonFor(response.status)), "application/json");
        return;
      }
      handle(request, response, body);
    });
    _server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
      if (response.body.empty()) response.set_content(errorBody(reasonFor(response.status)), "application/json");
    });
    _server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      response.status = 500;
      response.set_content(errorBody(reasonFor(500)), "application/json");
    });
    _server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      char time[32] = "- ms";
      if (t_routed) {
        double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - t_started).count();
        std::snprintf(time, sizeof time, "%.1f ms", milliseconds);
      } else {
        t_requestID = g_nextRequestID++;
      }
      t_routed = false;
      auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : visibleText(text); };
      serverlog::write("request " + std::to_string(t_requestID) + " " + shown(request.method) + " " +
                       shown(request.path) + " " + std::to_string(response.status) + " " + time + " from " +
                       shown(request.remote_addr));
    });
  }

 private:
  void handle(const httplib::Request& request, httplib::Response& response, const std::string& body) {
    SyncRequest sync;
    sync.method = request.method;
    sync.path = request.path;
    if (request.has_header("Authorization")) sync.authorization = request.get_header_value("Authorization");
    sync.body = body;
    sync.peer = request.remote_addr;
    if (request.has_header("Cookie")) sync.cookie = request.get_header_value("Cookie");
    if (request.has_header("Content-Type")) sync.contentType = request.get_header_value("Content-Type");
    sync.query.assign(request.params.begin(), request.params.end());
    std::string fault;
    sendReply(response, WebView::isWebPath(sync.path) ? _webView.handle(sync, fault) : _service.handle(sync, fault));
    if (!fault.empty()) serverlog::write("request " + std::to_string(t_requestID) + " failed: " + fault);
  }

  httplib::SSLServer _server;
  SyncService& _service;
  WebView& _webView;
  std::atomic<int> _connections{0};
};

}  // namespace

int serve(const serveroptions::Serve& options, SyncService& service, WebView& webView) {
  // The signals are taken by sigwait below, never by a handler in some thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGUSR1);  // the listener ended by itself
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  Frontend frontend(options, service, webView);
  if (!frontend.isValid()) {
    std::fprintf(stderr, "drivanta-server: cannot use the certificate %s and key %s (make them with "
                         "drivanta-server make-certificate)\n",
                 options.certificate.c_str(), options.key.c_str());
    return 1;
  }
  frontend.setUp(std::max(service.policy().maxJsonBytes, service.policy().maxUploadBytes));
  auto& server = frontend.server();
  int port = options.port;
  if (port == 0) port = server.bind_to_any_port(options.address);
  else if (!server.bind_to_port(options.address, port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "drivanta-server: cannot listen on %s:%d\n", options.address.c_str(), options.port);
    return 1;
  }
  bool v6 = options.address.find(':') != std::string::npos;
  std::string where = (v6 ? "[" + options.address + "]" : options.address) + ":" + std::to_string(port);
  std::printf("listening on %s\n", where.c_str());
  std::fflush(stdout);
  serverlog::write("listening on " + where + (options.signupOpen ? "" : " (account creation closed)"));

  std::promise<bool> listened;
  auto ended = listened.get_future();
  std::thread listener([&server, &listened] {
    listened.set_value(server.listen_after_bind());
    ::kill(::getpid(), SIGUSR1);
  });
  int signal = 0;
  sigwait(&stopSignals, &signal);
  serverlog::write(signal == SIGUSR1 ? "the listener stopped" : "stopping: finishing the requests in flight");
  const auto stopping = Clock::now();
  // New connections are still taken meanwhile: the listener cannot pause.
  while (signal != SIGUSR1 && frontend.connections() > 0 && Clock::now() - stopping < kDrainDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  server.stop();
  if (ended.wait_until(stopping + kStopDeadline) != std::future_status::ready) {
    // A client still trickling its request is cut off; the database is consistent at every commit.
    serverlog::write("stopped with requests unfinished");
    std::fflush(nullptr);
    std::_Exit(0);
  }
  listener.join();
  serverlog::write("stopped");
  return signal == SIGUSR1 ? 1 : 0;
}

}  // namespace httpsfrontend
