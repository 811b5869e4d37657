#include "server/QMServerTransaction.h"

#include <stdexcept>

#include "platform/Log.h"
#include "server/HttpsClient.h"
#include "platform/ActivityIndicator.h"

// Hears the response's responseIsReady for the transaction; goes away with it.
class QMServerTransaction::ResponseListener : public QMServerResponseDelegate {
 public:
  explicit ResponseListener(QMServerTransaction& owner) : _owner(owner) {}
  void responseIsReady() override { _owner.responseIsReady(); }

 private:
  QMServerTransaction& _owner;
};

QMServerTransaction::QMServerTransaction(std::unique_ptr<QMServerRequest> request,
                                         std::weak_ptr<QMServerTransactionDelegate> delegate, bool display)
    : _delegate(std::move(delegate)),
      _qmServerRequest(std::move(request)),
      _suppressDisplay(!display),
      _responseListener(std::make_shared<ResponseListener>(*this)) {}

std::shared_ptr<QMServerTransaction> QMServerTransaction::initWithRequestDelegateDisplayStartImmediately(
    std::unique_ptr<QMServerRequest> request, std::weak_ptr<QMServerTransactionDelegate> delegate, bool display,
    bool startImmediately) {
  if (!request) throw std::invalid_argument("request");
  // The HTTPS client keeps no reply cache, so there is no cache capacity to turn down.
  std::shared_ptr<QMServerTransaction> transaction(
      new QMServerTransaction(std::move(request), std::move(delegate), display));
  transaction->makeConnection();
  if (startImmediately) transaction->start();
  return transaction;
}

std::shared_ptr<QMServerTransaction> QMServerTransaction::initWithRequestDelegate(
    std::unique_ptr<QMServerRequest> request, std::weak_ptr<QMServerTransactionDelegate> delegate) {
  return initWithRequestDelegateDisplayStartImmediately(std::move(request), std::move(delegate), true, true);
}

QMServerTransaction::~QMServerTransaction() {
  _connection.reset();
  indicatorOff();
}

void QMServerTransaction::makeConnection() {
  // The events reach this object only while its connection lives, and the
  // connection dies with it, so a plain pointer is safe here.
  HttpsConnection::Events events;
  events.willSendRequest = [this](const HttpRequest& r) { connectionWillSendRequest(r); };
  events.didReceiveResponse = [this](const HttpReplyHead& h) { connectionDidReceiveResponse(h); };
  events.didReceiveData = [this](const Bytes& chunk) { connectionDidReceiveData(chunk); };
  events.didFinishLoading = [this] { connectionDidFinishLoading(); };
  events.didFailWithError = [this](const PlatformError& e) { connectionDidFailWithError(e); };
  _connection = std::make_unique<HttpsConnection>(*_qmServerRequest, std::move(events));
}

void QMServerTransaction::start() {
  if (_connection && !_cancelled) _connection->start();
}

void QMServerTransaction::cancel() {
  _cancelled = true;
  if (_connection) _connection->cancel();
  _bodyBuffer.reset();
  indicatorOff();
}

void QMServerTransaction::indicatorOn() {
  if (_indicatorOn) return;
  _indicatorOn = true;
  NetworkActivityIndicator::begin();
}

void QMServerTransaction::indicatorOff() {
  if (!_indicatorOn) return;
  _indicatorOn = false;
  NetworkActivityIndicator::end();
}

void QMServerTransaction::connectionWillSendRequest(const HttpRequest& request) {
  indicatorOn();
  if (auto delegate = _delegate.lock()) delegate->transactionWillSendRequest(*this, request);
}

void QMServerTransaction::connectionDidReceiveResponse(const HttpReplyHead& head) {
  _httpResponse = head;
  int status = head.statusCode();
  if (status == 200 || (status >= 400 && status <= 499)) {
    if (auto delegate = _delegate.lock()) {
      delegate->transactionWillStartDownloadWithContentLength(*this, head.expectedContentLength());
    }
  }
}

void QMServerTransaction::connectionDidReceiveData(const Bytes& chunk) {
  if (!_bodyBuffer) _bodyBuffer.emplace();
  _bodyBuffer->insert(_bodyBuffer->end(), chunk.begin(), chunk.end());
  if (auto delegate = _delegate.lock()) delegate->transactionDidReceiveData(*this, chunk);
}

void QMServerTransaction::connectionDidFinishLoading() {
  // A delegate may drop its last reference to this transaction in any callback.
  auto keepAlive = shared_from_this();
  indicatorOff();
  _connection.reset();
  try {
    if (auto delegate = _delegate.lock()) delegate->transactionDidFinishDownloading(*this);
    if (_cancelled) return;
    // "Success without a body" holds for 2xx only: any other status is an error
    // response, also when the server sent no body.
    if (!_bodyBuffer && _httpResponse && !isSuccessStatus(_httpResponse->statusCode())) _bodyBuffer.emplace();
    if (_bodyBuffer) {
      _qmServerResponse = QMServerResponse::initWithHTTPResponse(_httpResponse);
      _qmServerResponse->setDelegate(_responseListener);
      _qmServerResponse->parseResponse(_bodyBuffer);
    } else if (auto delegate = _delegate.lock()) {
      delegate->transactionDidFinishResponse(*this, nullptr);
    }
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}

void QMServerTransaction::responseIsReady() {
  if (_cancelled) return;
  auto keepAlive = shared_from_this();
  _bodyBuffer.reset();
  if (auto delegate = _delegate.lock()) delegate->transactionDidFinishResponse(*this, _qmServerResponse);
}

void QMServerTransaction::connectionDidFailWithError(const PlatformError& error) {
  auto keepAlive = shared_from_this();
  _bodyBuffer.reset();
  indicatorOff();
  _connection.reset();
  if (auto delegate = _delegate.lock()) delegate->transactionDidFailWithError(*this, error);
}

std::shared_ptr<QMServerResponse> QMServerTransaction::sendSynchronousRequest(const QMServerRequest* request) {
  return sendBlockingRequest(request, nullptr).response;
}

BlockingReply QMServerTransaction::sendBlockingRequest(const QMServerRequest* request,
                                                       const std::atomic<bool>* cancelled) {
  if (!request) throw std::invalid_argument("request");
  NetworkActivityIndicator::begin();
  HttpsReply reply = sendHttpsRequest(*request, cancelled);
  NetworkActivityIndicator::end();
  if (!reply.head) return {nullptr, reply.error};
  auto response = QMServerResponse::initWithHTTPResponse(reply.head);
  response->parseResponseSynchronous(reply.body);
  return {response, std::nullopt};
}

std::optional<ServerFailure> BlockingReply::failure() const {
  if (response) return failureForStatus(response->statusCode());
  return ServerFailure::fromError(error.value_or(PlatformError{0, kHttpsClientErrorDomain, "no answer"}));
}
