// What a live screen tells the user when the scan cannot start: what happened and what to
// do about it, with "Retry" beside "Dismiss". The platform's own error stays in the log.
#pragma once

#include <QString>
#include <functional>

#include "scantool/ScanToolConnection.h"

class QWidget;

// "No adapter at 127.0.0.1:35000: is it switched on and is this computer on its Wi-Fi?"
// (a serial adapter: "No adapter at /dev/ttyUSB0: is it plugged in?").
QString noAdapterMessage(const ScanToolConnection& connection);
// "The adapter answers but no car does: is the ignition on?"
QString noCarMessage();
// An "ERROR" alert over `over`'s window; "Retry" (Return) calls `retry`.
void showScanFailureAlert(QWidget* over, const QString& message, std::function<void()> retry);
