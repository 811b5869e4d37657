// The web view's static files (tools/drivanta-server/web), built into the program.
#pragma once

#include <optional>
#include <string_view>

namespace webfiles {

// The file served at path ("/static/app.js"), if there is one.
std::optional<std::string_view> file(std::string_view path);

}  // namespace webfiles
