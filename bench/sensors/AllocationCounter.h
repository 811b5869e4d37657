// Counts every operator new of the program, to show what a benchmarked call allocates.
#pragma once

#include <cstddef>

std::size_t allocationCount();
