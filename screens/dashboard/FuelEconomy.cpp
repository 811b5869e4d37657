#include "screens/dashboard/FuelEconomy.h"

#include <algorithm>
#include <numeric>

double FuelEconomy::milesPerGallon(double kilometresPerHour, double gramsPerSecond) {
  double speed = std::clamp(kilometresPerHour, 0.0, 255.0);
  double airFlow = gramsPerSecond <= 0 ? 0.1 : gramsPerSecond;
  return speed * 0.621371 * 41177.346 / (airFlow * 3600);
}

std::optional<double> FuelEconomy::updateSpeed(double kilometresPerHour) {
  _currentVSS = kilometresPerHour;
  return addSample();
}

std::optional<double> FuelEconomy::updateAirFlow(double gramsPerSecond) {
  _currentMAF = gramsPerSecond;
  return addSample();
}

std::optional<double> FuelEconomy::addSample() {
  if (_currentVSS == -1 || _currentMAF == -1) return std::nullopt;
  if (_samples.capacity() < kCapacity) _samples.reserve(kCapacity);
  _samples.push_back(milesPerGallon(_currentVSS, _currentMAF));
  _mean = std::accumulate(_samples.begin(), _samples.end(), 0.0) / static_cast<double>(_samples.size());
  if (_samples.size() > kTrimAbove) {
    _samples.erase(_samples.begin(), _samples.begin() + static_cast<std::ptrdiff_t>(kTrimCount));
  }
  return _mean;
}

void FuelEconomy::reset() {
  _samples.clear();
  _mean = 0;
}
