// Counts events (failed logins, sign-up attempts) per key, a client address, in a
// sliding window; a key with too many recent events is held off until the oldest of
// them leaves the window.
// Keeps at most maxKeys keys, dropping the stalest, so that many addresses cannot
// grow it without bound.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(std::size_t maxEvents, std::chrono::seconds window, std::size_t maxKeys = 100000);

  // Zero when the key may try now, else how long it has to wait.
  std::chrono::seconds waitFor(const std::string& key);
  void record(const std::string& key);

 private:
  void forgetOld(std::deque<Clock::time_point>& events, Clock::time_point now) const;

  const std::size_t _maxEvents;
  const std::chrono::seconds _window;
  const std::size_t _maxKeys;
  std::mutex _lock;
  std::unordered_map<std::string, std::deque<Clock::time_point>> _events;
};
