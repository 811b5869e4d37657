// The instant fuel economy of one dashboard visit: a sample on every speed and every
// air-flow value (with the latest of the other), and their mean. The list stays bounded.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

class FuelEconomy {
 public:
  static constexpr std::size_t kCapacity = 2048;
  static constexpr std::size_t kTrimAbove = 2047;
  static constexpr std::size_t kTrimCount = 511;

  // Each returns the new mean, or none while one of the two values is still unknown.
  std::optional<double> updateSpeed(double kilometresPerHour);
  std::optional<double> updateAirFlow(double gramsPerSecond);
  // Drops the samples; the speed and air flow are kept.
  void reset();

  double mean() const { return _mean; }
  std::size_t sampleCount() const { return _samples.size(); }
  double currentSpeed() const { return _currentVSS; }

  // Miles per US gallon at that speed and air flow (petrol at stoichiometry).
  static double milesPerGallon(double kilometresPerHour, double gramsPerSecond);

 private:
  std::optional<double> addSample();

  double _currentVSS = -1;
  double _currentMAF = -1;
  std::vector<double> _samples;
  double _mean = 0;
};
