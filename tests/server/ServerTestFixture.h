// A private home, a local HTTPS server and settings that point at it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "storage/CarObject.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/TestSupport.h"

inline constexpr const char* kTestUser = "driver";
inline constexpr const char* kTestPassword = "pw-for-tests-only";

class ServerTest : public ::testing::Test {
 protected:
  ServerTest();
  void TearDown() override;

  // A car on the phone (in the store, with its folder); existsOnServer as asked.
  CarObjectPtr addCar(const std::string& name, bool existsOnServer);
  // Writes an upload file with the text into the car's folder and returns its path.
  std::filesystem::path addUploadFile(const CarObject& car, const std::string& text);
  // An upload file's text as a flush writes it: `replies` replies for the PID.
  static std::string uploadText(std::uint32_t pid, std::size_t replies = 1);
  std::filesystem::path carFolder(const CarObject& car) const;
  // Points the settings at a port with nothing listening.
  void switchNetworkOff();
  // Every request (uploads too) may take this long in all; back to the built-in
  // deadlines after the test.
  static void shortenDeadlines(std::chrono::milliseconds total);

  TemporaryHome home;
  HttpsTestServer server;
  int uploadFilesMade = 0;
};
