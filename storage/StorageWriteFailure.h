// Recorded data that could not be written (a full disk, a read-only folder): reported
// at once, but once for a run of failures, not once a reply.
#pragma once

#include <cstddef>
#include <string>

// Posted through NotificationCenter on the failing thread; the object is the text
// (std::string). The window shows it in one alert, drivanta-cli on standard error.
inline constexpr const char* kRecordedDataNotWrittenNotification = "Drivanta-RecordedDataNotWritten";

// One ERROR line and the notification at the first failure since the last good write.
void reportRecordedDataNotWritten(const std::string& text);
// A write of recorded data succeeded: the next failure is news again.
void recordedDataWritten();
// Writes of recorded data that failed in this process.
std::size_t recordedDataWriteFailures();
