#include "platform/RatingPrompt.h"

#include <mutex>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace {
std::mutex g_askerLock;
RatingPrompt::Asker g_asker;
}  // namespace

void RatingPrompt::setAsker(Asker asker) {
  std::lock_guard<std::mutex> hold(g_askerLock);
  g_asker = std::move(asker);
}

bool RatingPrompt::isDueAtLaunch(long long launch) {
  return launch >= kFirstAskingLaunch && (launch - kFirstAskingLaunch) % kLaunchesBetweenAsking == 0;
}

void RatingPrompt::applicationLaunched() {
  long long launch = 0;
  try {
    auto store = KeyValueStore::standard();
    launch = store->integerValue(kRatingPromptLaunchCountKey) + 1;
    store->setValue(kRatingPromptLaunchCountKey, launch);
    if (store->boolValue(kRatingPromptAnsweredKey) || !isDueAtLaunch(launch)) return;
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
    return;
  }
  Asker asker;
  {
    std::lock_guard<std::mutex> hold(g_askerLock);
    asker = g_asker;
  }
  LOG_INFO("Rating prompt due at launch %lld", launch);
  if (asker) asker();
}

void RatingPrompt::userAnswered() {
  try {
    KeyValueStore::standard()->setValue(kRatingPromptAnsweredKey, true);
  } catch (const std::exception& error) {
    LOG_EXCEPTION(error);
  }
}
