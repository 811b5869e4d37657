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

// PIDs 0x4F to 0xC4. Many of them carry one value per sensor or bank behind a byte A of
// "supported" bits; the letter in a name says which byte (or pair, high byte first) it reads.
std::optional<float> calcMaxManifoldPressureD(const std::uint8_t* data, std::size_t length);
std::optional<float> calcMaxAirFlow(const std::uint8_t* data, std::size_t length);
std::optional<float> calcAbsoluteVaporPressure(const std::uint8_t* data, std::size_t length);
std::optional<float> calcSignedVaporPressure(const std::uint8_t* data, std::size_t length);
std::optional<float> calcSecondaryTrimA(const std::uint8_t* data, std::size_t length);
std::optional<float> calcSecondaryTrimB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcInjectionTiming(const std::uint8_t* data, std::size_t length);
std::optional<float> calcFuelRate(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTorquePercentageA(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTorquePercentageB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcReferenceTorque(const std::uint8_t* data, std::size_t length);
std::optional<float> calcAirFlowSensorBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcAirFlowSensorDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTempB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTempC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPercentageB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPercentageC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPercentageD(const std::uint8_t* data, std::size_t length);
std::optional<float> calcPercentageF(const std::uint8_t* data, std::size_t length);
std::optional<float> calcIntB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcIntC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcRailPressureBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcRailPressureDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcBoostPressureBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcBoostPressureDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcBoostPressureFG(const std::uint8_t* data, std::size_t length);
std::optional<float> calcHundredthsPressureBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcHundredthsPressureDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcSignedHundredthsPressureBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTurboRPMBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcTurboRPMDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcWideTempBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcWideTempDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcRunTimeHoursBCDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcRunTimeHoursFGHI(const std::uint8_t* data, std::size_t length);
std::optional<float> calcConcentrationBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcConcentrationDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcReagentRateBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcParticulateBC(const std::uint8_t* data, std::size_t length);
std::optional<float> calcParticulateDE(const std::uint8_t* data, std::size_t length);
std::optional<float> calcBatteryVoltageCD(const std::uint8_t* data, std::size_t length);
std::optional<float> calcBatteryCurrentEF(const std::uint8_t* data, std::size_t length);
std::optional<float> calcMassFuelRateAB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcMassFuelRateCD(const std::uint8_t* data, std::size_t length);
std::optional<float> calcExhaustFlowRate(const std::uint8_t* data, std::size_t length);
std::optional<float> calcCylinderFuelRate(const std::uint8_t* data, std::size_t length);
std::optional<float> calcGearB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcGearRatioCD(const std::uint8_t* data, std::size_t length);
std::optional<float> calcDosingPercentageB(const std::uint8_t* data, std::size_t length);
std::optional<float> calcOdometer(const std::uint8_t* data, std::size_t length);

float convertTemp(float metric);       // C to F
float convertPressure(float metric);   // kPa to inHg
float convertPressure2(float metric);  // Pa to inHg
float convertSpeed(float metric);      // km/h to mph
float convertAir(float metric);        // g/s to lb/min
float convertDistance(float metric);   // km to miles
float convertVolume(float metric);     // litres to US gallons (also L/h to gal/h)
float convertTorque(float metric);     // N·m to lb·ft
float convertMass(float metric);       // kg to lb (also kg/h to lb/h)
