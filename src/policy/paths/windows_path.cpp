#include "policy/paths/windows_path.h"

#include <utf8proc.h>

#include <array>
#include <vector>

namespace dozurazi::policy::windows_path {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char UpperASCII(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperASCII(c);
  return out;
}

std::vector<std::string_view> Components(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || IsSeparator(text[k])) {
      if (k > start) out.push_back(text.substr(start, k - start));
      start = k + 1;
    }
  }
  return out;
}

// The names Windows opens as devices in any folder. COM and LPT take a digit,
// including the superscripts ¹ ² ³ (UTF-8 C2 B9, C2 B2, C2 B3).
bool IsDeviceStem(std::string_view stem) {
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  std::string upper = UpperASCII(stem);
  for (auto name : kNames) {
    if (upper == name) return true;
  }
  if (upper.size() < 4) return false;
  std::string_view head = std::string_view(upper).substr(0, 3);
  if (head != "COM" && head != "LPT") return false;
  std::string_view digit = std::string_view(upper).substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// A component names a device when what stands before its first dot (or
// colon), without trailing spaces, is a device name: `con.txt`, `AUX .log`,
// `COM1:`.
bool IsDeviceComponent(std::string_view component) {
  std::string_view stem = component.substr(0, component.find_first_of(".:"));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return IsDeviceStem(stem);
}

bool OnlyDotsAndSpaces(std::string_view s) {
  return s.find_first_not_of(". ") == std::string_view::npos;
}

utf8proc_int32_t Fold(utf8proc_int32_t cp) {
  return utf8proc_tolower(utf8proc_toupper(cp));
}

void AppendFolded(std::string_view s, std::string& out) {
  for (size_t i = 0; i < s.size();) {
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out += s[i++];
      continue;
    }
    i += static_cast<size_t>(n);
    utf8proc_uint8_t buf[4];
    auto m = utf8proc_encode_char(Fold(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(m));
  }
}

// `/C:` or `/C:/x`: a file URL's path, which names the drive path.
bool HasUrlDrive(std::string_view text) {
  return text.size() >= 3 && IsSeparator(text[0]) && IsAsciiLetter(text[1]) && text[2] == ':' &&
         (text.size() == 3 || IsSeparator(text[3]));
}

}  // namespace

PathReading ReadPath(std::string_view text) {
  if (HasUrlDrive(text)) text.remove_prefix(1);
  auto form = [](PathForm f) { return PathReading{f, ""}; };
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // `\\.\` and `\\?\` lead into the device namespace; anything else after
    // two separators is a server.
    if (text.size() >= 3 && (text[2] == '.' || text[2] == '?') &&
        (text.size() == 3 || IsSeparator(text[3]))) {
      return form(PathForm::kDeviceNamespace);
    }
    return form(PathForm::kNetwork);
  }
  const bool drive = text.size() >= 2 && text[1] == ':' && IsAsciiLetter(text[0]);
  std::string_view rest = drive ? text.substr(2) : text;
  const bool rooted = !rest.empty() && IsSeparator(rest[0]);
  auto parts = Components(rest);
  if (!parts.empty() && rooted && !drive) {
    // `\??\` hands the rest to the object manager as it stands; `\Device\` is
    // where the object manager keeps devices.
    std::string first = UpperASCII(parts.front());
    if (first == "??" || first == "DEVICE") return form(PathForm::kDeviceNamespace);
  }
  for (auto part : parts) {
    if (UpperASCII(part) == "GLOBALROOT") return form(PathForm::kDeviceNamespace);
  }
  if (!drive && UpperASCII(text) == "NUL") return form(PathForm::kNullDevice);
  for (auto part : parts) {
    if (IsDeviceComponent(part)) return form(PathForm::kDeviceName);
  }
  if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
    size_t at = static_cast<size_t>(rest.data() - text.data()) + colon;
    // A bare colon (`-d:` leaves one) names no stream of anything.
    if (at == 0 && text.find_first_not_of(':') == std::string_view::npos) {
      return form(PathForm::kOrdinary);
    }
    return PathReading{PathForm::kStream, std::string(text.substr(0, at))};
  }
  return form(PathForm::kOrdinary);
}

std::string ComparisonKey(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t k = 0;
  // A leading pair of separators is a server's mark and stays; elsewhere a
  // run of separators is one.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    out += "//";
    k = 2;
  }
  while (k < path.size()) {
    if (IsSeparator(path[k])) {
      if (out.empty() || out.back() != '/') out += '/';
      ++k;
      continue;
    }
    size_t end = k;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view component = path.substr(k, end - k);
    if (!OnlyDotsAndSpaces(component)) {
      while (component.back() == '.' || component.back() == ' ') component.remove_suffix(1);
    }
    AppendFolded(component, out);
    k = end;
  }
  return out;
}

std::optional<std::string> AlternateDrivePath(std::string_view text) {
  if (text.size() < 2 || !IsSeparator(text[0]) || IsSeparator(text[1])) return std::nullopt;
  if (HasUrlDrive(text)) return std::string(text.substr(1));
  auto drive_at = [&](size_t k) -> std::optional<std::string> {
    if (k >= text.size() || !IsAsciiLetter(text[k])) return std::nullopt;
    if (k + 1 < text.size() && !IsSeparator(text[k + 1])) return std::nullopt;
    std::string out(1, UpperASCII(text[k]));
    out += ":/";
    if (k + 2 < text.size()) out += text.substr(k + 2);
    return out;
  };
  for (std::string_view mount : {"cygdrive", "mnt"}) {
    std::string_view after = text.substr(1);
    if (after.size() > mount.size() &&
        UpperASCII(after.substr(0, mount.size())) == UpperASCII(mount) &&
        IsSeparator(after[mount.size()])) {
      return drive_at(mount.size() + 2);
    }
  }
  return drive_at(1);
}

namespace {

// The components of a POSIX layer's absolute path with `.` and `..` folded,
// in upper case; nothing for any other text.
std::optional<std::vector<std::string>> PosixComponents(std::string_view text) {
  if (text.empty() || !IsSeparator(text[0]) || (text.size() > 1 && IsSeparator(text[1]))) {
    return std::nullopt;
  }
  std::vector<std::string> folded;
  for (auto part : Components(text)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!folded.empty()) folded.pop_back();
      continue;
    }
    folded.push_back(UpperASCII(part));
  }
  return folded;
}

}  // namespace

bool InPosixSpecialTree(std::string_view text) {
  auto folded = PosixComponents(text);
  if (!folded || folded->empty()) return false;
  if ((*folded)[0] == "PROC") return true;
  return (*folded)[0] == "DEV" && folded->size() > 1 && !IsPosixNullDevice(text);
}

bool IsPosixNullDevice(std::string_view text) {
  auto folded = PosixComponents(text);
  return folded && folded->size() == 2 && (*folded)[0] == "DEV" && (*folded)[1] == "NULL";
}

}  // namespace dozurazi::policy::windows_path
