// How many data bytes a service 01 PID's answer carries (after "41" and the PID), as SAE
// J1979 defines them: what a reply holding several PIDs is split by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// None for a PID whose length is not known here (it is then asked on its own).
std::optional<std::size_t> service01DataLength(std::uint32_t pid);
