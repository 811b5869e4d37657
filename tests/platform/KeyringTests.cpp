// Runs inside run-with-keyring.sh: a private session bus with a throwaway, unlocked keyring.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/SecretServiceCredentialStore.h"
#include "tests/app/PasswordPrivacy.h"
#include "tests/support/TestSupport.h"

namespace {

class SecretServiceKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never against the caller's own keyring.
    if (std::getenv("DRIVANTA_THROWAWAY_KEYRING") == nullptr) GTEST_SKIP() << "run through run-with-keyring.sh";
    CredentialStore::setStandard(nullptr);
  }
  TemporaryHome _home;
};

}  // namespace

TEST_F(SecretServiceKeyring, IsTheStandardStoreAndKeepsItemsPerKey) {
  LogCapture log;
  std::string reason;
  ASSERT_TRUE(SecretServiceCredentialStore::reachable(reason)) << reason;
  auto store = CredentialStore::standard();
  ASSERT_NE(dynamic_cast<SecretServiceCredentialStore*>(store.get()), nullptr);
  EXPECT_EQ(log.count("[WARNING]"), 0u);

  EXPECT_EQ(store->secret("drivanta-test-a"), std::nullopt);
  EXPECT_TRUE(store->setSecret("drivanta-test-a", "first"));
  EXPECT_TRUE(store->setSecret("drivanta-test-a", "second \xC3\xA4"));
  EXPECT_TRUE(store->setSecret("drivanta-test-b", "other"));
  SecretServiceCredentialStore another;
  EXPECT_EQ(another.secret("drivanta-test-a"), "second \xC3\xA4") << "writing replaces the item";
  EXPECT_EQ(another.secret("drivanta-test-b"), "other");

  EXPECT_FALSE(store->setSecret("drivanta-test-a", std::string("\xFF not text")));
  EXPECT_EQ(store->secret("drivanta-test-a"), "second \xC3\xA4");

  EXPECT_TRUE(store->setSecret("drivanta-test-a", std::nullopt));
  EXPECT_TRUE(store->setSecret("drivanta-test-a", std::nullopt)) << "deleting nothing is no failure";
  EXPECT_EQ(another.secret("drivanta-test-a"), std::nullopt);
  EXPECT_EQ(another.secret("drivanta-test-b"), "other");
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("second"), std::string::npos) << line;
}

TEST_F(SecretServiceKeyring, SettingsPasswordLivesOnlyInTheKeyring) {
  SecretServiceCredentialStore reader;
  expectPasswordKeptPrivately(_home, reader, std::nullopt);
}
