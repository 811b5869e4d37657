#include "platform/Location.h"

#include <cstdio>
#include <mutex>

#ifdef DRIVANTA_HAVE_LIBGPS
#include "platform/GpsdLocationSource.h"
#endif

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
  LocationSourceFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_factoryLock);
    factory = g_factory;
  }
  if (factory) return factory();
#ifdef DRIVANTA_HAVE_LIBGPS
  return GpsdLocationSource::connect();
#else
  return nullptr;
#endif
}
