#include <gtest/gtest.h>

#include "platform/FileCredentialStore.h"
#include "tests/app/PasswordPrivacy.h"
#include "tests/platform/NoSessionBus.h"
#include "tests/support/TestSupport.h"

TEST(SettingsPassword, WithoutSecretServiceLivesOnlyInThePrivateCredentialFile) {
  TemporaryHome home;
  NoSessionBus noBus(home.root());
  CredentialStore::setStandard(nullptr);
  ASSERT_NE(dynamic_cast<FileCredentialStore*>(CredentialStore::standard().get()), nullptr);
  auto file = FileCredentialStore::defaultPath();
  ASSERT_TRUE(file);
  FileCredentialStore reader(*file);
  expectPasswordKeptPrivately(home, reader, file);
}
