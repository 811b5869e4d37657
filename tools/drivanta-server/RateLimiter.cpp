#include "tools/drivanta-server/RateLimiter.h"

#include <algorithm>

RateLimiter::RateLimiter(std::size_t maxFailures, std::chrono::seconds window, std::size_t maxKeys)
    : _maxFailures(maxFailures), _window(window), _maxKeys(maxKeys) {}

void RateLimiter::forgetOld(std::deque<Clock::time_point>& failures, Clock::time_point now) const {
  while (!failures.empty() && now - failures.front() >= _window) failures.pop_front();
}

std::chrono::seconds RateLimiter::waitFor(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _failures.find(key);
  if (found == _failures.end()) return std::chrono::seconds(0);
  auto now = Clock::now();
  forgetOld(found->second, now);
  if (found->second.size() < _maxFailures) return std::chrono::seconds(0);
  auto left = std::chrono::ceil<std::chrono::seconds>(found->second.front() + _window - now);
  return std::max(left, std::chrono::seconds(1));
}

void RateLimiter::recordFailure(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto now = Clock::now();
  if (_failures.size() >= _maxKeys && !_failures.count(key)) {
    // The key whose latest failure is oldest goes.
    auto stalest = std::min_element(_failures.begin(), _failures.end(), [](const auto& a, const auto& b) {
      return a.second.back() < b.second.back();
    });
    _failures.erase(stalest);
  }
  auto& failures = _failures[key];
  forgetOld(failures, now);
  failures.push_back(now);
  while (failures.size() > _maxFailures) failures.pop_front();
}
