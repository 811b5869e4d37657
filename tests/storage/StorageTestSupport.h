// What the storage tests share: a private documents folder, fresh stores, replies.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scantool/ScanToolResponse.h"
#include "storage/CarObjectCacheManager.h"
#include "storage/ScanToolResponseCacheManager.h"
#include "tests/support/TestSupport.h"

// Each test starts with an empty documents folder and stores that have loaded nothing,
// as a process that has just started.
class StorageTest : public testing::Test {
 protected:
  StorageTest() { restartProcess(); }
  ~StorageTest() override { restartProcess(); }

  // The stores forget their memory; the files stay.
  static void restartProcess() {
    CarObjectCacheManager::defaultCacheManager().resetForTesting();
    ScanToolResponseCacheManager::defaultCacheManager().resetForTesting();
  }

  std::filesystem::path documents() const { return home.documents(); }
  // Every path below the temporary home, relative to it, sorted.
  std::vector<std::string> everythingBelowHome() const;

  TemporaryHome home;
};

// A service 01 reply for pid, as the ELM327 driver makes one.
ScanToolResponsePtr makeResponse(std::uint32_t pid, std::uint8_t value = 0x20);

// Names in folder that end in ".json", sorted.
std::vector<std::string> jsonFilesIn(const std::filesystem::path& folder);
