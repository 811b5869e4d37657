#include "tools/drivanta-server/RateLimiter.h"

#include <algorithm>

RateLimiter::RateLimiter(std::size_t maxEvents, std::chrono::seconds window, std::size_t maxKeys)
    : _maxEvents(maxEvents), _window(window), _maxKeys(maxKeys) {}

void RateLimiter::forgetOld(std::deque<Clock::time_point>& events, Clock::time_point now) const {
  while (!events.empty() && now - events.front() >= _window) events.pop_front();
}

std::chrono::seconds RateLimiter::waitFor(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto found = _events.find(key);
  if (found == _events.end()) return std::chrono::seconds(0);
  auto now = Clock::now();
  forgetOld(found->second, now);
  if (found->second.empty()) {
    _events.erase(found);  // every key kept has an event
    return std::chrono::seconds(0);
  }
  if (found->second.size() < _maxEvents) return std::chrono::seconds(0);
  auto left = std::chrono::ceil<std::chrono::seconds>(found->second.front() + _window - now);
  return std::max(left, std::chrono::seconds(1));
}

void RateLimiter::record(const std::string& key) {
  std::lock_guard<std::mutex> hold(_lock);
  auto now = Clock::now();
  if (_events.size() >= _maxKeys && !_events.count(key)) {
    // The key whose latest event is oldest goes.
    auto stalest = std::min_element(_events.begin(), _events.end(), [](const auto& a, const auto& b) {
      return a.second.back() < b.second.back();
    });
    _events.erase(stalest);
  }
  auto& events = _events[key];
  forgetOld(events, now);
  events.push_back(now);
  while (events.size() > _maxEvents) events.pop_front();
}
