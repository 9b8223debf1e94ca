#include "policy/reader/glob_expansion.h"

#include <algorithm>

#include "core/files/file_probe.h"

namespace dozurazi::policy {
namespace {

// One path component of the pattern, with its per-byte literal flags.
struct Segment {
  std::string text;
  std::vector<bool> literal;
};

std::unexpected<std::string> Refuse(std::string what) {
  return std::unexpected("Command blocked: " + std::move(what));
}

// Where the bracket expression opening at `open` closes, or npos when the `[`
// is an ordinary character (bash then matches it literally).
size_t BracketEnd(const Segment& p, size_t open) {
  size_t k = open + 1;
  if (k < p.text.size() && !p.literal[k] && (p.text[k] == '!' || p.text[k] == '^')) ++k;
  if (k < p.text.size() && p.text[k] == ']') ++k;  // a leading ']' is a member
  for (; k < p.text.size(); ++k) {
    if (p.text[k] == ']' && !p.literal[k]) return k;
  }
  return std::string::npos;
}

bool IsWild(const Segment& p, size_t k) {
  if (p.literal[k]) return false;
  char c = p.text[k];
  return c == '*' || c == '?' || (c == '[' && BracketEnd(p, k) != std::string::npos);
}

bool HasWildcard(const Segment& p) {
  for (size_t k = 0; k < p.text.size(); ++k) {
    if (IsWild(p, k)) return true;
  }
  return false;
}

// Bracket forms this reader does not decide: classes, equivalence classes,
// collating symbols, and quoted bytes inside the brackets.
bool UnhandledBracket(const Segment& p) {
  for (size_t k = 0; k < p.text.size(); ++k) {
    if (p.literal[k] || p.text[k] != '[') continue;
    size_t end = BracketEnd(p, k);
    if (end == std::string::npos) continue;
    for (size_t j = k + 1; j < end; ++j) {
      if (p.literal[j]) return true;
      if (p.text[j] == '[' && j + 1 < end &&
          (p.text[j + 1] == ':' || p.text[j + 1] == '=' || p.text[j + 1] == '.')) {
        return true;
      }
    }
    k = end;
  }
  return false;
}

bool BracketMatches(const Segment& p, size_t open, size_t close, unsigned char c) {
  size_t k = open + 1;
  bool negate = p.text[k] == '!' || p.text[k] == '^';
  if (negate) ++k;
  bool found = false;
  while (k < close) {
    auto lo = static_cast<unsigned char>(p.text[k]);
    if (k + 2 < close && p.text[k + 1] == '-') {
      auto hi = static_cast<unsigned char>(p.text[k + 2]);
      found = found || (lo <= c && c <= hi);
      k += 3;
    } else {
      found = found || lo == c;
      ++k;
    }
  }
  return found != negate;
}

// Whether the pattern token at `pi` (not a star) matches the byte `c`; sets
// `next` to the token that follows.
bool TokenMatches(const Segment& p, size_t pi, char c, size_t& next) {
  next = pi + 1;
  if (p.literal[pi]) return p.text[pi] == c;
  if (p.text[pi] == '?') return true;
  if (p.text[pi] == '[') {
    size_t close = BracketEnd(p, pi);
    if (close != std::string::npos) {
      next = close + 1;
      return BracketMatches(p, pi, close, static_cast<unsigned char>(c));
    }
  }
  return p.text[pi] == c;
}

// Every token but `*` matches exactly one byte, so the usual walk that keeps
// only the last star to fall back to is exact, and linear in practice.
bool Match(const Segment& p, std::string_view name) {
  size_t pi = 0;
  size_t ni = 0;
  size_t star = std::string::npos;
  size_t star_ni = 0;
  while (ni < name.size()) {
    size_t next = 0;
    if (pi < p.text.size() && !p.literal[pi] && p.text[pi] == '*') {
      star = ++pi;
      star_ni = ni;
    } else if (pi < p.text.size() && TokenMatches(p, pi, name[ni], next)) {
      pi = next;
      ++ni;
    } else if (star != std::string::npos) {
      pi = star;
      ni = ++star_ni;
    } else {
      return false;
    }
  }
  while (pi < p.text.size() && !p.literal[pi] && p.text[pi] == '*') ++pi;
  return pi == p.text.size();
}

bool MatchesEntry(const Segment& p, std::string_view name) {
  if (name == "." || name == "..") return false;
  if (name.front() == '.' && (p.text.empty() || p.text.front() != '.')) return false;
  return Match(p, name);
}

bool IsDirectory(const std::string& path) {
  return core::ProbeFile(path.empty() ? "." : path, /*follow=*/true) == core::FileKind::kDirectory;
}

bool Exists(const std::string& path) {
  return core::ProbeFile(path, /*follow=*/false) != core::FileKind::kMissing;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

// The entries of `dir` matching `p`; a folder that cannot be read has none.
std::expected<std::vector<std::string>, std::string> MatchIn(const std::string& dir,
                                                             const Segment& p, GlobBudget& budget) {
  if (budget.directories_left == 0) return Refuse("the wildcard reaches too many folders.");
  --budget.directories_left;
  std::vector<std::string> names;
  bool too_many = false;
  core::ListFolder(dir.empty() ? "." : dir, [&](const std::string& name) {
    if (!MatchesEntry(p, name)) return true;
    if (budget.matches_left == 0) {
      too_many = true;
      return false;
    }
    --budget.matches_left;
    names.push_back(name);
    return true;
  });
  if (too_many) return Refuse("the wildcard matches too many files.");
  return names;
}

std::vector<Segment> SplitSegments(const std::string& text, const std::vector<bool>& literal) {
  std::vector<Segment> out(1);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '/') {
      out.emplace_back();
      continue;
    }
    out.back().text += text[k];
    out.back().literal.push_back(literal[k]);
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> ExpandPathname(
    const std::string& text, const std::vector<bool>& literal, GlobBudget& budget) {
  std::vector<Segment> segments = SplitSegments(text, literal);
  bool absolute = !text.empty() && text.front() == '/';
  bool wants_directory = segments.size() > 1 && segments.back().text.empty();
  if (wants_directory) segments.pop_back();
  size_t first = absolute ? 1 : 0;
  bool any_wild = false;
  for (size_t k = first; k < segments.size(); ++k) {
    if (segments[k].text.empty()) return Refuse("wildcards in paths with '//' are not allowed.");
    if (UnhandledBracket(segments[k])) {
      return Refuse("this bracket form in a wildcard is not allowed; quote it or list the files.");
    }
    any_wild = any_wild || HasWildcard(segments[k]);
  }
  if (!any_wild) return std::vector<std::string>{text};

  std::vector<std::string> paths = {absolute ? "/" : ""};
  for (size_t k = first; k < segments.size() && !paths.empty(); ++k) {
    const Segment& seg = segments[k];
    bool last = k + 1 == segments.size();
    std::vector<std::string> next;
    for (const auto& dir : paths) {
      if (!HasWildcard(seg)) {
        std::string path = Join(dir, seg.text);
        if (!last || Exists(path)) next.push_back(path);
        continue;
      }
      auto names = MatchIn(dir, seg, budget);
      if (!names) return std::unexpected(names.error());
      for (const auto& name : *names) next.push_back(Join(dir, name));
    }
    if (!last || wants_directory) {
      std::erase_if(next, [](const std::string& path) { return !IsDirectory(path); });
    }
    paths = std::move(next);
  }
  if (paths.empty()) return std::vector<std::string>{text};
  if (wants_directory) {
    for (auto& path : paths) path += '/';
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace dozurazi::policy
