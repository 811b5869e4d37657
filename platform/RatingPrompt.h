// Asks the user now and then to rate the application.
//
// Rule: ask at the 10th launch and again every 20 launches after that (30th, 50th,
// ...) until the user has answered, that is rated the application or declined for
// good; "later" is no answer. Launches and the answer live in the key-value store.
#pragma once

#include <functional>

inline constexpr const char* kRatingPromptLaunchCountKey = "DrivantaRatingPromptLaunchCount";
inline constexpr const char* kRatingPromptAnsweredKey = "DrivantaRatingPromptAnswered";

class RatingPrompt {
 public:
  static constexpr long long kFirstAskingLaunch = 10;
  static constexpr long long kLaunchesBetweenAsking = 20;

  // What asks the user (a screen); without one a due prompt is simply skipped.
  using Asker = std::function<void()>;
  static void setAsker(Asker asker);

  // Main thread, once per launch: counts it and asks when the rule says so.
  static void applicationLaunched();
  // The user rated the application or declined for good: never ask again.
  static void userAnswered();

  static bool isDueAtLaunch(long long launch);
};
