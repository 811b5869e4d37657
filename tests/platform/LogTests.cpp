// The diagnostic log builds a line only when someone reads it: standard error at that
// level, or an observer.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "tests/support/TestSupport.h"

namespace {
int g_argumentsBuilt = 0;
int countedArgument() { return ++g_argumentsBuilt; }
}  // namespace

TEST(DiagnosticLog, ALineNobodyReadsIsNeverBuilt) {
  diagnosticlog::setLowestLevelOnStandardError(LogLevel::Warning);
  g_argumentsBuilt = 0;
  LOG_DEBUG("value %d", countedArgument());
  LOG_INFO("value %d", countedArgument());
  EXPECT_EQ(g_argumentsBuilt, 0) << "below the level of standard error, without an observer";
  {
    LogCapture capture;  // an observer reads every level
    LOG_DEBUG("value %d", countedArgument());
    EXPECT_EQ(g_argumentsBuilt, 1);
    EXPECT_TRUE(capture.contains("value 1"));
  }
  diagnosticlog::setEchoToStandardError(false);
  LOG_ERROR("value %d", countedArgument());
  EXPECT_EQ(g_argumentsBuilt, 1) << "nothing echoed and no observer";
  diagnosticlog::setEchoToStandardError(true);
  diagnosticlog::setLowestLevelOnStandardError(LogLevel::Entry);
  ::testing::internal::CaptureStderr();
  LOG_DEBUG("value %d", countedArgument());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("value 2"), std::string::npos);
}
