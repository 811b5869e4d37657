// Waiting for input on a descriptor, as the streams do: up to `timeout`, or until
// `wakeFd` (-1: none) becomes readable. True when `fd` has bytes, its end or an error.
#pragma once

#include <chrono>

bool waitReadable(int fd, std::chrono::milliseconds timeout, int wakeFd);
