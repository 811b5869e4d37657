// Where drivanta-cli's diagnostic log lines go.
#pragma once

namespace cli {

// Quiet by default: log lines reach the terminal only when verbose. With debug
// logging on in the settings they are appended to the log file in the documents
// folder, as the application keeps it.
void configureDiagnosticLog(bool verbose);

}  // namespace cli
