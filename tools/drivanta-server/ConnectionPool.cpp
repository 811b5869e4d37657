#include "tools/drivanta-server/ConnectionPool.h"

namespace syncstore {

ConnectionPool::ConnectionPool(Opener opener, std::size_t size) : _opener(std::move(opener)), _size(size) {
  _idle.push_back(_opener());
  _open = 1;
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection)
    : _pool(&pool), _connection(std::move(connection)) {}

ConnectionPool::Lease::~Lease() {
  if (_connection) _pool->giveBack(std::move(_connection));
}

ConnectionPool::Lease ConnectionPool::lease() {
  std::unique_lock<std::mutex> hold(_lock);
  const std::uint64_t ticket = _nextTicket++;
  _returned.wait(hold, [this, ticket] { return ticket == _turn && (!_idle.empty() || _open < _size); });
  ++_turn;
  _returned.notify_all();  // the next ticket may go on as well
  if (!_idle.empty()) {
    auto connection = std::move(_idle.back());
    _idle.pop_back();
    return Lease(*this, std::move(connection));
  }
  ++_open;
  hold.unlock();
  try {
    return Lease(*this, _opener());
  } catch (...) {
    std::lock_guard<std::mutex> again(_lock);
    --_open;
    _returned.notify_all();
    throw;
  }
}

void ConnectionPool::giveBack(std::unique_ptr<SqlConnection> connection) {
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (connection->isUsable()) _idle.push_back(std::move(connection));
    else --_open;
  }
  _returned.notify_all();  // only the ticket whose turn it is takes it
}

}  // namespace syncstore
