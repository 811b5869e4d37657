// A few connections that the server's worker threads share: each request leases one for
// as long as it needs it and gives it back; one that was lost is dropped and a new one
// made when it is next needed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/drivanta-server/SqlConnection.h"

namespace syncstore {

class ConnectionPool {
 public:
  using Opener = std::function<std::unique_ptr<SqlConnection>()>;

  // Opens the first connection at once (StoreError when it cannot); at most size at a time.
  ConnectionPool(Opener opener, std::size_t size);

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection);
    Lease(Lease&&) = default;
    ~Lease();
    SqlConnection& operator*() const { return *_connection; }
    SqlConnection* operator->() const { return _connection.get(); }

   private:
    ConnectionPool* _pool;
    std::unique_ptr<SqlConnection> _connection;
  };

  // An idle connection, a new one, or the next one given back: in the order asked, so that
  // under load no request waits much longer than the others.
  Lease lease();

 private:
  void giveBack(std::unique_ptr<SqlConnection> connection);

  Opener _opener;
  const std::size_t _size;
  std::mutex _lock;
  std::condition_variable _returned;
  std::vector<std::unique_ptr<SqlConnection>> _idle;
  std::size_t _open = 0;
  std::uint64_t _nextTicket = 0, _turn = 0;
};

}  // namespace syncstore
