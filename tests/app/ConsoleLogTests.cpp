#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "app/ConsoleLog.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

namespace {

// What a child process found wrong, one line per failed check.
struct ChildChecks {
  std::string failures;
  void check(bool held, const char* what, int line) {
    if (!held) failures += "line " + std::to_string(line) + ": " + what + "\n";
  }
};
#define CHILD_CHECK(checks, condition) (checks).check((condition), #condition, __LINE__)

// Moving standard error around would disturb the test runner, so each scenario runs in
// a forked child whose standard error starts on `console`. Returns the failures.
std::string runInChild(const std::filesystem::path& console, const std::function<void(ChildChecks&)>& scenario) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ChildChecks checks;
    int consoleFile = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (consoleFile < 0 || ::dup2(consoleFile, STDERR_FILENO) < 0) checks.failures = "cannot set up the console\n";
    else scenario(checks);
    (void)!::write(report[1], checks.failures.data(), checks.failures.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string failures;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd wait{report[0], POLLIN, 0};
    if (::poll(&wait, 1, 100) > 0) {
      char buffer[512];
      ssize_t n = ::read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      failures.append(buffer, static_cast<std::size_t>(n));
    } else if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      failures += "child timed out\n";
      break;
    }
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "child did not end normally\n";
  return failures;
}

bool contains(const std::optional<std::string>& text, const std::string& fragment) {
  return text && text->find(fragment) != std::string::npos;
}

}  // namespace

TEST(ConsoleLog, PathIsTheDocumentsFolderWithOnePlainName) {
  TemporaryHome home;
  EXPECT_EQ(ConsoleLog::pathForConsoleLog(kDebugLogFilename), (home.documents() / "DrivantaLog.log").string());
  for (const char* unsafe : {"", ".", "..", "../DrivantaLog.log", "/etc/passwd", "sub/DrivantaLog.log"}) {
    EXPECT_EQ(ConsoleLog::pathForConsoleLog(unsafe), std::nullopt) << unsafe;
    EXPECT_FALSE(ConsoleLog::logFileExists(unsafe)) << unsafe;
  }
  EXPECT_FALSE(ConsoleLog::logFileExists(kDebugLogFilename));
  EXPECT_EQ(ConsoleLog::dataForLogFileAtPath((home.documents() / "missing.log").string()), std::nullopt);
  EXPECT_EQ(ConsoleLog::dataForLogFileAtPath(home.root().string()), std::nullopt) << "a folder is not a log file";

  ::unsetenv("HOME");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(ConsoleLog::pathForConsoleLog(kDebugLogFilename), std::nullopt);
  EXPECT_FALSE(ConsoleLog::logFileExists(kDebugLogFilename));
}

TEST(ConsoleLog, EachDebugLaunchStartsAFreshFileAndRemovalReturnsToTheConsole) {
  TemporaryHome home;
  auto console = home.root() / "console.txt";
  auto failures = runInChild(console, [&](ChildChecks& checks) {
    auto path = *ConsoleLog::pathForConsoleLog(kDebugLogFilename);
    CHILD_CHECK(checks, writeFileAtomically(path, std::string("left by the previous run\n"), 0644));

    ConsoleLog::redirectConsoleLogToDocumentFolder(kDebugLogFilename);
    LOG_INFO("first marker");
    std::fputs("written to stderr directly\n", stderr);
    auto first = readTextFile(path);
    CHILD_CHECK(checks, contains(first, "left by the previous run\n"));  // appended, not truncated
    CHILD_CHECK(checks, contains(first, "[INFO] ") && contains(first, "first marker\n"));
    CHILD_CHECK(checks, contains(first, "written to stderr directly"));
    auto data = ConsoleLog::dataForLogFileAtPath(path);
    CHILD_CHECK(checks, data && first && std::string(data->begin(), data->end()) == *first);

    ConsoleLog::removeConsoleLogFile(kDebugLogFilename);
    CHILD_CHECK(checks, !ConsoleLog::logFileExists(kDebugLogFilename));
    LOG_INFO("back on the console");
    CHILD_CHECK(checks, contains(readTextFile(console), "back on the console"));

    // Start-up with debug logging on: remove, then redirect.
    ConsoleLog::removeConsoleLogFile(kDebugLogFilename);
    ConsoleLog::redirectConsoleLogToDocumentFolder(kDebugLogFilename);
    LOG_INFO("second launch");
    auto second = readTextFile(path);
    CHILD_CHECK(checks, ConsoleLog::logFileExists(kDebugLogFilename));
    CHILD_CHECK(checks, contains(second, "second launch"));
    CHILD_CHECK(checks, !contains(second, "first marker") && !contains(second, "previous run"));
    struct stat info {};
    CHILD_CHECK(checks, ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600);
    CHILD_CHECK(checks, !contains(readTextFile(console), "second launch"));
  });
  EXPECT_EQ(failures, "");
}

TEST(ConsoleLog, AFileThatCannotBeOpenedLeavesStandardErrorOnTheConsole) {
  TemporaryHome home;
  auto console = home.root() / "console.txt";
  auto blocker = home.documents() / kDebugLogFilename;
  std::filesystem::create_directories(blocker / "inside");
  auto failures = runInChild(console, [&](ChildChecks& checks) {
    ConsoleLog::removeConsoleLogFile(kDebugLogFilename);  // never redirected: the console stays
    ConsoleLog::redirectConsoleLogToDocumentFolder(kDebugLogFilename);
    LOG_INFO("still on the console");
    auto text = readTextFile(console);
    CHILD_CHECK(checks, contains(text, "[ERROR] ") && contains(text, "Cannot open the log file"));
    CHILD_CHECK(checks, contains(text, "still on the console"));
    CHILD_CHECK(checks, !ConsoleLog::logFileExists(kDebugLogFilename));
  });
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(std::filesystem::is_directory(blocker / "inside"));
}
