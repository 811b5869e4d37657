// drivanta-cli account: store the account the server commands use, or create one
// on the server. The password is never taken from the command line.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/SettingsManager.h"
#include "platform/PasswordPrompt.h"
#include "platform/VisibleText.h"
#include "server/QMServerTransaction.h"
#include "server/ServerFailure.h"
#include "tools/drivanta-cli/CliSupport.h"
#include "tools/drivanta-cli/ServerOption.h"

namespace {

std::optional<std::string> askForPassword(bool confirm, std::string& problem) {
  auto password = readPassword("Password: ");
  if (!password || password->empty()) {
    problem = "no password given";
    return std::nullopt;
  }
  if (confirm && ::isatty(STDIN_FILENO) == 1) {
    auto again = readPassword("Password again: ");
    if (!again || *again != *password) {
      problem = "the passwords do not match";
      return std::nullopt;
    }
  }
  return password;
}

int setAccount(const cli::Arguments& options) {
  auto user = options.value("--user");
  if (!user || user->empty()) return cli::fail("account set needs --user NAME");
  std::string problem;
  auto password = askForPassword(false, problem);
  if (!password) return cli::stopRequested() ? cli::interrupted() : cli::fail(problem);
  auto& settings = SettingsManager::defaultManager();
  settings.setUsername(user);
  settings.setPassword(password);
  if (settings.username() != user || settings.password() != password) {
    return cli::fail("the account could not be stored", 1);
  }
  std::printf("account %s stored\n", visibleText(*user).c_str());
  return 0;
}

// Waits for the account creation reply the way the account screen does.
class CreationWatcher : public QMServerTransactionDelegate {
 public:
  bool done = false;
  std::optional<ServerFailure> failure;

  void transactionDidFinishResponse(QMServerTransaction&, const std::shared_ptr<QMServerResponse>& r) override {
    done = true;
    if (r) failure = failureForStatus(r->statusCode());  // none: a 2xx without a body
  }
  void transactionDidFailWithError(QMServerTransaction&, const PlatformError& e) override {
    done = true;
    failure = ServerFailure::fromError(e);
  }
};

int createAccount(const cli::Arguments& options) {
  auto user = options.value("--user");
  auto email = options.value("--email");
  if (!user || user->empty() || !email || email->empty()) {
    return cli::fail("account create needs --user NAME and --email ADDRESS");
  }
  std::string problem;
  auto password = askForPassword(true, problem);
  if (!password) return cli::stopRequested() ? cli::interrupted() : cli::fail(problem);

  QMAccount account(user, password, email);
  auto request = std::make_unique<QMServerRequest>(std::nullopt, std::nullopt);
  request->setRequestCreateAccount(account);
  auto watcher = std::make_shared<CreationWatcher>();
  auto transaction = QMServerTransaction::initWithRequestDelegate(std::move(request), watcher);
  bool stopped = false;
  cli::runUntilDone([&] { return watcher->done; },
                    [&] {
                      transaction->cancel();
                      stopped = watcher->done = true;
                    });
  if (stopped) return cli::interrupted();
  if (!watcher->failure) {
    std::printf("account %s created\n", visibleText(*user).c_str());
    return 0;
  }
  if (watcher->failure->statusCode == 409) return cli::fail("user name already in use", 1);
  return cli::fail(watcher->failure->message("the account"), 1);
}

int account(const std::vector<std::string>& args) {
  if (args.empty()) return cli::fail("account needs set or create");
  std::vector<std::string> rest(args.begin() + 1, args.end());
  cli::Arguments options(rest, {"--user", "--email", "--server"}, {});
  if (!options.ok()) return cli::fail(options.error());
  if (!options.positional().empty()) return cli::fail("unexpected argument " + options.positional()[0]);
  if (auto error = cli::beginServerCommand(options.value("--server"))) return cli::fail(*error);
  if (args[0] == "set") {
    if (options.value("--email")) return cli::fail("account set takes no --email");
    return setAccount(options);
  }
  if (args[0] == "create") return createAccount(options);
  return cli::fail("account needs set or create, not " + args[0]);
}

}  // namespace

DRIVANTA_CLI_COMMAND(g_accountCommand, "account",
                     "account set --user U | account create --user U --email E  [--server URL]  "
                     "(password from the terminal or one line of standard input)",
                     account);
