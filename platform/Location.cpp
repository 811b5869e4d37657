#include "platform/Location.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_factoryLock;
LocationSourceFactory g_factory = nullptr;
}  // namespace

std::string Position::description() const {
  char text[200];
  std::snprintf(text, sizeof text, "<%+.8f,%+.8f> +/- %.2fm (speed %.2f mps) alt %.2fm +/- %.2fm @ %.3f", latitude,
                longitude, horizontalAccuracy, speed, altitude, verticalAccuracy, timestamp);
  return text;
}

void setLocationSourceFactory(LocationSourceFactory factory) {
  std::lock_guard<std::mutex> hold(g_factoryLock);
  g_factory = factory;
}

std::shared_ptr<LocationSource> makeLocationSource() {
  std::lock_guard<std::mutex> hold(g_factoryLock);
  if (g_factory) return g_factory();
  return nullptr;  // the gpsd client takes this place
}
