/*
 * Runs one HTTPS exchange on a worker thread and turns its steps into events posted to the main
 * run loop. start() hands the worker copies of the request and of the pointer to the shared state;
 * the observer copies what each step brings and posts it. One atomic flag both aborts the exchange
 * and mutes its events.
 */
#include "server/HttpsConnection.h"

#include "platform/RunLoop.h"
#include "server/HttpsClient.h"

// What the worker and the posted events share; outlives the connection object.
struct HttpsConnection::Shared : std::enable_shared_from_this<Shared> {
  Events events;
  std::atomic<bool> cancelled{false};

  // Posts one event; it runs only if nobody cancelled in the meantime.
  void deliver(std::function<void(Events&)> call) {
    mainRunLoop().post([self = shared_from_this(), call = std::move(call)] {
      // Tested when the event runs, not when it is posted, so one already queued at cancel() is
      // dropped too.
      if (!self->cancelled.load()) call(self->events);
    });
  }
};

namespace {
class PostingObserver : public HttpExchangeObserver {
 public:
  explicit PostingObserver(std::function<void(std::function<void(HttpsConnection::Events&)>)> deliver)
      : _deliver(std::move(deliver)) {}
  void willSendRequest(const HttpRequest& request) override {
    _deliver([request](HttpsConnection::Events& e) {
      if (e.willSendRequest) e.willSendRequest(request);
    });
  }
  void didReceiveResponse(const HttpReplyHead& head) override {
    _deliver([head](HttpsConnection::Events& e) {
      if (e.didReceiveResponse) e.didReceiveResponse(head);
    });
  }
  void didReceiveData(const std::uint8_t* data, std::size_t length) override {
    _deliver([chunk = Bytes(data, data + length)](HttpsConnection::Events& e) {
      if (e.didReceiveData) e.didReceiveData(chunk);
    });
  }

 private:
  std::function<void(std::function<void(HttpsConnection::Events&)>)> _deliver;
};
}  // namespace

HttpsConnection::HttpsConnection(HttpRequest request, Events events)
    : _request(std::move(request)), _shared(std::make_shared<Shared>()) {
  _shared->events = std::move(events);
}

HttpsConnection::~HttpsConnection() {
  // The flag goes up before the join so that the exchange ends early; a thread still joinable at
  // its destruction would terminate the program.
  _shared->cancelled.store(true);
  if (_worker.joinable()) _worker.join();
}

void HttpsConnection::start() {
  // The worker stays joinable after its exchange has ended, so a second start() does nothing even
  // then.
  if (_worker.joinable() || _shared->cancelled.load()) return;
  _worker = std::thread([shared = _shared, request = _request] {
    PostingObserver observer([&shared](std::function<void(Events&)> call) { shared->deliver(std::move(call)); });
    auto error = performHttpsExchange(request, observer, shared->cancelled);
    if (error) {
      // A cancelled exchange gets here as well, but its error is dropped because the flag is set.
      shared->deliver([error = *error](Events& e) {
        if (e.didFailWithError) e.didFailWithError(error);
      });
    } else {
      shared->deliver([](Events& e) {
        if (e.didFinishLoading) e.didFinishLoading();
      });
    }
  });
}

void HttpsConnection::cancel() { _shared->cancelled.store(true); }
