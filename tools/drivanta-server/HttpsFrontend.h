// The HTTPS side of the sync server on cpp-httplib: TLS with the server's own
// certificate, bounded requests (head, body size and time), one log line per request
// (request id, method, path, status, time; never a header or a body), and a stop on
// SIGTERM or SIGINT that lets the connections it holds finish (at most 4 s), then ends
// within 5 s.
#pragma once

#include "tools/drivanta-server/ServerOptions.h"
#include "tools/drivanta-server/SyncService.h"
#include "tools/drivanta-server/WebView.h"

namespace httpsfrontend {

// Serves the REST interface and the web view until SIGTERM or SIGINT; the exit status.
int serve(const serveroptions::Serve& options, SyncService& service, WebView& webView);

}  // namespace httpsfrontend
