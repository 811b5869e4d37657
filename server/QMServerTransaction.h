// Carries one QMServerRequest to the server and brings its answer back as a
// QMServerResponse: asynchronously, with every step reported on the main thread,
// or blocking the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Bytes.h"
#include "platform/PlatformError.h"
#include "server/HttpsConnection.h"
#include "server/QMServerRequest.h"
#include "server/QMServerResponse.h"
#include "server/ServerFailure.h"

class QMServerTransaction;

// Every callback runs on the main thread; all have empty defaults.
class QMServerTransactionDelegate {
 public:
  virtual ~QMServerTransactionDelegate() = default;
  // Before the request goes out, and again before each redirect with the new request.
  virtual void transactionWillSendRequest(QMServerTransaction&, const HttpRequest&) {}
  // The reply head arrived with status 200 or 400–499; -1 when the length is not given.
  virtual void transactionWillStartDownloadWithContentLength(QMServerTransaction&, std::int64_t) {}
  virtual void transactionDidReceiveData(QMServerTransaction&, const Bytes&) {}
  virtual void transactionDidFinishDownloading(QMServerTransaction&) {}
  // The parsed response; none only for a success status (2xx) without a body. Any
  // other status gives an error response, with or without a body.
  virtual void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>&) {}
  virtual void transactionDidFailWithError(QMServerTransaction&, const PlatformError&) {}
};

// The blocking form's whole answer.
struct BlockingReply {
  std::shared_ptr<QMServerResponse> response;  // none when no answer came
  std::optional<PlatformError> error;          // then, why
  // None for a success (2xx); a refusal, a transport failure or a cancel otherwise.
  std::optional<ServerFailure> failure() const;
};

class QMServerTransaction : public std::enable_shared_from_this<QMServerTransaction> {
 public:
  // The delegate is held weakly: one that goes away is simply not called.
  static std::shared_ptr<QMServerTransaction> initWithRequestDelegateDisplayStartImmediately(
      std::unique_ptr<QMServerRequest> request, std::weak_ptr<QMServerTransactionDelegate> delegate, bool display,
      bool startImmediately);
  static std::shared_ptr<QMServerTransaction> initWithRequestDelegate(
      std::unique_ptr<QMServerRequest> request, std::weak_ptr<QMServerTransactionDelegate> delegate);
  ~QMServerTransaction();
  QMServerTransaction(const QMServerTransaction&) = delete;
  QMServerTransaction& operator=(const QMServerTransaction&) = delete;

  void start();
  // Stops the transaction and turns the activity indicator off; no callback follows.
  void cancel();

  // Blocks the calling thread. None when the connection failed; a response with
  // isError() for an error status. Throws std::invalid_argument("request") for none.
  static std::shared_ptr<QMServerResponse> sendSynchronousRequest(const QMServerRequest* request);
  // The same, with the error when no answer came; once *cancelled becomes true the
  // exchange ends within about a second. Throws like sendSynchronousRequest.
  static BlockingReply sendBlockingRequest(const QMServerRequest* request, const std::atomic<bool>* cancelled);

  std::weak_ptr<QMServerTransactionDelegate> delegate() const { return _delegate; }
  void setDelegate(std::weak_ptr<QMServerTransactionDelegate> delegate) { _delegate = std::move(delegate); }
  const QMServerRequest& qmServerRequest() const { return *_qmServerRequest; }
  const std::shared_ptr<QMServerResponse>& qmServerResponse() const { return _qmServerResponse; }
  const std::optional<HttpReplyHead>& httpResponse() const { return _httpResponse; }
  bool suppressDisplay() const { return _suppressDisplay; }
  std::uint32_t transactionID() const { return _transactionID; }
  void setTransactionID(std::uint32_t value) { _transactionID = value; }

 private:
  class ResponseListener;
  QMServerTransaction(std::unique_ptr<QMServerRequest> request, std::weak_ptr<QMServerTransactionDelegate> delegate,
                      bool display);
  void makeConnection();

  // The connection's steps, on the main thread.
  void connectionWillSendRequest(const HttpRequest& request);
  void connectionDidReceiveResponse(const HttpReplyHead& head);
  void connectionDidReceiveData(const Bytes& chunk);
  void connectionDidFinishLoading();
  void connectionDidFailWithError(const PlatformError& error);
  void responseIsReady();

  void indicatorOn();
  void indicatorOff();

  std::weak_ptr<QMServerTransactionDelegate> _delegate;
  OptionalBytes _bodyBuffer;
  std::unique_ptr<HttpsConnection> _connection;
  std::optional<HttpReplyHead> _httpResponse;
  std::shared_ptr<QMServerResponse> _qmServerResponse;
  std::unique_ptr<QMServerRequest> _qmServerRequest;
  bool _suppressDisplay;
  std::uint32_t _transactionID = 0;

  std::shared_ptr<ResponseListener> _responseListener;
  bool _cancelled = false;
  bool _indicatorOn = false;
};
