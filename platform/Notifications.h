// Named notifications from any sender to any number of observers.
// post() calls the observers on the posting thread; senders that must reach the
// main thread post through mainRunLoop() first.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <string>

struct Notification {
  std::string name;
  const void* sender = nullptr;
  std::any object;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification. Returns a token for removeObserver.
  int addObserver(const std::string& name, Observer observer);
  void removeObserver(int token);
  void post(const std::string& name, const void* sender = nullptr, std::any object = {});

 private:
  std::mutex _lock;
  std::map<int, std::pair<std::string, Observer>> _observers;
  int _nextToken = 1;
};
