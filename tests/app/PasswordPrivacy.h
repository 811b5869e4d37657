// Where a password written through the settings ends up, for every credential store.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/CredentialStore.h"
#include "tests/support/TestSupport.h"

// Writes a unique password through SettingsManager and expects it readable through
// `reader` (a separate view of the store), in no log line, not in the settings file
// and in no file below the temporary home other than `credentialFile`; then deletes it.
void expectPasswordKeptPrivately(const TemporaryHome& home, CredentialStore& reader,
                                 const std::optional<std::filesystem::path>& credentialFile);
