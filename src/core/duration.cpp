#include "core/duration.h"

#include <cstdint>

namespace dozurazi::core {
namespace {

// `value` in units of 10^`digits`, written with a fraction and no trailing zeros.
std::string Fixed(uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string out = std::to_string(value / scale);
  uint64_t frac = value % scale;
  if (frac == 0) return out;
  std::string f = std::to_string(frac);
  f.insert(0, static_cast<size_t>(digits) - f.size(), '0');
  while (!f.empty() && f.back() == '0') f.pop_back();
  return out + "." + f;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds d) {
  int64_t ns = d.count();
  if (ns == 0) return "0s";
  std::string sign = ns < 0 ? "-" : "";
  uint64_t u = ns < 0 ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
  if (u < 1'000) return sign + std::to_string(u) + "ns";
  if (u < 1'000'000) return sign + Fixed(u, 3) + "µs";
  if (u < 1'000'000'000) return sign + Fixed(u, 6) + "ms";
  constexpr uint64_t kSecond = 1'000'000'000;
  uint64_t hours = u / (3600 * kSecond);
  uint64_t rest = u % (3600 * kSecond);
  uint64_t minutes = rest / (60 * kSecond);
  std::string secs = Fixed(rest % (60 * kSecond), 9) + "s";
  if (hours > 0) return sign + std::to_string(hours) + "h" + std::to_string(minutes) + "m" + secs;
  if (minutes > 0) return sign + std::to_string(minutes) + "m" + secs;
  return sign + secs;
}

}  // namespace dozurazi::core
