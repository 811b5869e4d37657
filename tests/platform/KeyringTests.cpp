// Runs inside run-with-keyring.sh: a private session bus with a throwaway, unlocked keyring.
#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/FileCredentialStore.h"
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

// Runs in a keyring session of its own (see CMakeLists.txt): a locked keyring stays locked.
using LockedKeyring = SecretServiceKeyring;

void lockDefaultKeyring() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_TRUE(service) << error->message;
  SecretCollection* keyring =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_TRUE(keyring) << (error ? error->message : "no default keyring");
  GList keyrings{keyring, nullptr, nullptr};
  EXPECT_EQ(secret_service_lock_sync(service, &keyrings, nullptr, nullptr, &error), 1);
  g_object_unref(keyring);
  g_object_unref(service);
}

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

TEST_F(LockedKeyring, IsPassedOverForTheFileWithOneWarning) {
  ASSERT_NO_FATAL_FAILURE(lockDefaultKeyring());
  std::string reason;
  EXPECT_FALSE(SecretServiceCredentialStore::reachable(reason));
  EXPECT_EQ(reason, "the default keyring is locked");
  LogCapture log;
  EXPECT_NE(dynamic_cast<FileCredentialStore*>(CredentialStore::standard().get()), nullptr);
  EXPECT_EQ(log.count("[WARNING]"), 1u);
  EXPECT_TRUE(log.contains("(the default keyring is locked)"));
}
