// SIGINT and SIGTERM end the program through the Qt event loop (and so through the
// shutdown sequence), never in the middle of a write.
#pragma once

class QObject;

// Main thread, after the QApplication exists: on either signal, onSignal runs on
// the main thread.
void routeShutdownSignals(QObject* context, void (*onSignal)());
