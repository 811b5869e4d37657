// The web view: a browser logs in with an account's name and password and reads its
// cars' recordings. Static pages (built in) plus small JSON endpoints, all behind a
// session cookie whose token the database keeps (as a hash), so that any server
// process in front of the database knows it.
//
//   GET  /                              the page (index.html)
//   GET  /static/app.js, app.css        the page's script and style
//   GET  /static/chart.js               the chart library (a file of the system's)
//   POST /login                         form: name, password → 303 to / (with the cookie),
//                                       or to /?login=failed, /?login=held (too many failures)
//   POST /logout                        → 303 to /, the session ended
//   GET  /web/session                   {"user"}
//   GET  /web/cars                      [{id,name,year,make,model}]
//   GET  /web/cars/ID/parameters[?units=imperial]  [{name,unit,points,first,last}]
//   GET  /web/cars/ID/trips             [{start,end,replies}]
//   GET  /web/cars/ID/series?name=N[&from=T&to=T&units=imperial]  {name,unit,points:[[time,value]...]}
//   GET  /web/cars/ID/trouble-codes     [{code,kind,first,last,times}]
//   GET  /web/cars/ID/export.csv[?from=T&to=T]      text/csv
//
// Values are metric unless units=imperial asks for the clients' own conversion of each
// PID; the CSV is metric. Times are seconds since 1970 (UTC). Without a session the
// endpoints answer 401; a car that is not the session's user's is 404.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/drivanta-server/SyncService.h"
#include "tools/drivanta-server/SyncStore.h"

class WebView {
 public:
  // The chart library is read once here; when it cannot be read the page says so.
  WebView(syncstore::SyncStore& store, SyncService& service, const std::filesystem::path& chartLibrary);

  static bool isWebPath(const std::string& path);
  // Never throws: a fault of the store gives a 500 reply, its reason in serverFault.
  SyncReply handle(const SyncRequest& request, std::string& serverFault);

 private:
  SyncReply route(const SyncRequest& request);
  SyncReply staticFile(const std::string& path);
  SyncReply login(const SyncRequest& request);
  SyncReply logout(const SyncRequest& request);
  SyncReply carRequest(std::int64_t user, const std::string& carID, const std::string& what,
                       const SyncRequest& request);
  std::optional<std::int64_t> sessionUser(const SyncRequest& request);

  syncstore::SyncStore& _store;
  SyncService& _service;
  std::optional<std::string> _chartLibrary;
};
