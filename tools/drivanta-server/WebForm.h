// The parts of a browser's request that the web view reads: form fields
// (application/x-www-form-urlencoded) and one cookie of the Cookie header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webform {

// "a=1&b=x+y%21" → {"a","1"}, {"b","x y!"}; none when an escape is malformed.
std::optional<std::vector<std::pair<std::string, std::string>>> fields(std::string_view body);
// The value of the first field of that name.
std::optional<std::string> field(const std::vector<std::pair<std::string, std::string>>& fields,
                                 std::string_view name);
// The value of the cookie of that name in a Cookie header ("a=1; b=2").
std::optional<std::string> cookie(std::string_view header, std::string_view name);

}  // namespace webform
