#pragma once

#include <chrono>
#include <string>

namespace dozurazi::core {

// The compact duration form people know from "1m0s", "30s", "1h0m0s", "1.5s"
// and "500ms": hours, minutes and seconds from one second up, otherwise the
// largest of ms, µs and ns that keeps a whole part, fractions without
// trailing zeros.
std::string FormatDuration(std::chrono::nanoseconds d);

}  // namespace dozurazi::core
