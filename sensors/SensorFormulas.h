// How a reply's data bytes become a metric number, and how that becomes an imperial one.
//
// A, B, C and D are data bytes 0 to 3. A formula reads only the bytes it needs and yields
// none when the reply holds fewer (see README.md, "Notes on decoding"). Each step runs in
// 32-bit float unless the formula widens it to double on purpose: the shown values depend
// on that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

std::optional<float> calcInt(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTime(const std::uint8_t* data, std::size_t length);
std::optional<float> calcDistance(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTimingAdvance(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPercentage(const std::uint8_t* data, std::size_t length);
std::optional<float> calcAbsoluteLoadValue(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTemp(const std::uint8_t* data, std::size_t length);
std::optional<float> calcCatalystTemp(const std::uint8_t* data, std::size_t length);
std::optional<float> calcFuelTrimPercentage(const std::uint8_t* data, std::size_t length);
std::optional<float> calcFuelTrimPercentage2(const std::uint8_t* data, std::size_t length);
std::optional<float> calcEngineRPM(const std::uint8_t* data, std::size_t length);
std::optional<float> calcOxygenSensorVoltage(const std::uint8_t* data, std::size_t length);
std::optional<float> calcControlModuleVoltage(const std::uint8_t* data, std::size_t length);
std::optional<float> calcMassAirFlow(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPressure(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPressureDiesel(const std::uint8_t* data, std::size_t length);
std::optional<float> calcVaporPressure(const std::uint8_t* data, std::size_t length);
std::optional<float> calcEquivalenceRatio(const std::uint8_t* data, std::size_t length);
std::optional<float> calcEquivalenceVoltage(const std::uint8_t* data, std::size_t length);
std::optional<float> calcEquivalenceCurrent(const std::uint8_t* data, std::size_t length);
std::optional<float> calcEGRError(const std::uint8_t* data, std::size_t length);

float convertTemp(float metric);       // C to F
float convertPressure(float metric);   // kPa to inHg
float convertPressure2(float metric);  // Pa to inHg
float convertSpeed(float metric);      // km/h to mph
float convertAir(float metric);        // g/s to lb/min
float convertDistance(float metric);   // km to miles
