// The asynchronous form of the HTTPS client: the exchange runs on a thread of its
// own and every step is delivered on the main thread, in order. After cancel() (or
// destruction) nothing more is delivered.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Bytes.h"
#include "platform/PlatformError.h"
#include "server/HttpMessage.h"

class HttpsConnection {
 public:
  // Each is called on the main thread; an empty one is skipped.
  struct Events {
    std::function<void(const HttpRequest&)> willSendRequest;
    std::function<void(const HttpReplyHead&)> didReceiveResponse;
    std::function<void(const Bytes&)> didReceiveData;
    std::function<void()> didFinishLoading;
    std::function<void(const PlatformError&)> didFailWithError;
  };

  HttpsConnection(HttpRequest request, Events events);
  ~HttpsConnection();
  HttpsConnection(const HttpsConnection&) = delete;
  HttpsConnection& operator=(const HttpsConnection&) = delete;

  // Starts the exchange once; later calls do nothing.
  void start();
  // Main thread: stops the exchange; no event follows.
  void cancel();

 private:
  struct Shared;
  HttpRequest _request;
  std::shared_ptr<Shared> _shared;
  std::thread _worker;
};
