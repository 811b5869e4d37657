#include "platform/Notifications.h"

#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> hold(_lock);
  int token = _nextToken++;
  _observers.emplace(token, std::make_pair(name, std::move(observer)));
  return token;
}

void NotificationCenter::removeObserver(int token) {
  std::lock_guard<std::mutex> hold(_lock);
  _observers.erase(token);
}

void NotificationCenter::post(const std::string& name, const void* sender, std::any object) {
  std::vector<Observer> matching;
  {
    std::lock_guard<std::mutex> hold(_lock);
    for (auto& [token, entry] : _observers) {
      if (entry.first.empty() || entry.first == name) matching.push_back(entry.second);
    }
  }
  Notification notification{name, sender, std::move(object)};
  for (auto& observer : matching) observer(notification);  // outside the lock: observers may re-enter
}
