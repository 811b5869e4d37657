// How long the server client waits. The defaults are build settings
// (DRIVANTA_CONNECT_TIMEOUT_SECONDS, DRIVANTA_UPLOAD_DEADLINE_SECONDS,
// DRIVANTA_REQUEST_DEADLINE_SECONDS); tests set shorter ones.
#pragma once

#include <chrono>

struct ServerDeadlines {
  std::chrono::milliseconds connect;  // to have a connection to the server
  std::chrono::milliseconds upload;   // one whole upload request, redirects included
  std::chrono::milliseconds request;  // any other whole request

  static ServerDeadlines builtIn();
};

// Read when a request is made (the total) and when it is sent (the connect limit).
ServerDeadlines serverDeadlines();
void setServerDeadlines(const ServerDeadlines& deadlines);
