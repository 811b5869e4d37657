// What the drivanta-cli tests share: the built program run in a temporary home, readings
// of its output and its files, and the fixture of the commands that talk to the server.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "storage/CarFolder.h"
#include "tests/server/ServerTestFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

inline std::filesystem::path cli() { return toolsFolder() / "drivanta-cli" / "drivanta-cli"; }

// drivanta-cli with args in the home (the child inherits its XDG folders), input on its
// standard input.
inline ProgramResult runCli(const TemporaryHome& home, const std::vector<std::string>& args,
                            const std::string& input = "") {
  return runProgram(cli(), args, home.root(), input);
}

// One JSON object per line of output.
inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The terminal columns a UTF-8 line takes: one per character.
inline std::size_t displayWidth(const std::string& line) {
  std::size_t width = 0;
  for (char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

// The settings file the program reads (XDG_CONFIG_HOME/Drivanta), with the text that the
// settings screen, the user or an older program left there.
inline void writeSettings(const TemporaryHome& home, const std::string& text) {
  auto folder = home.root() / "config" / "Drivanta";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << text;
}

// The user's custom-parameters.json (beside the settings file).
inline void writeCustomParameters(const TemporaryHome& home, const std::string& text) {
  auto folder = home.root() / "config" / "Drivanta";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "custom-parameters.json") << text;
}

// Replies in the car's upload files (each a JSON list of replies).
inline std::size_t repliesInUploadFiles(const std::string& carID) {
  std::size_t count = 0;
  for (const auto& file : carfolder::uploadFilesForCarID(carID)) {
    auto json = nlohmann::json::parse(readTextFile(file).value_or(""), nullptr, false);
    EXPECT_TRUE(json.is_array()) << file;
    count += json.is_array() ? json.size() : 0;
  }
  return count;
}

// drivanta-cli against the local HTTPS server, in the server fixture's home.
class CliTest : public ServerTest {
 protected:
  // The program must never reach the user's real keyring: no session bus for it.
  CliTest() {
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) _bus = bus;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ~CliTest() override {
    if (_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", _bus->c_str(), 1);
  }
  std::optional<std::string> _bus;

  ProgramResult cli(const std::vector<std::string>& args, const std::string& input = "") {
    return runCli(home, args, input);
  }
  std::string serverOption() const { return server.baseURL(); }
  std::unique_ptr<ChildProcess> startCli(const std::vector<std::string>& args, const std::string& input = "") {
    return std::make_unique<ChildProcess>(::cli(), args, home.root(), input);
  }
  std::string settingsText() const {
    auto bytes = readFile(home.root() / "config" / "Drivanta" / "settings.json");
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  std::string fileText(const std::filesystem::path& path) const {
    auto bytes = readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "(missing)";
  }
};

// A reply the server sends only after a minute: a command waiting for it is still running.
inline ScriptedReply hangingReply() {
  ScriptedReply reply = ScriptedReply::json(201, "{}");
  reply.delay = std::chrono::seconds(60);
  return reply;
}
