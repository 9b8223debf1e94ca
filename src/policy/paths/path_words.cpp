#include "policy/paths/path_words.h"

#include "policy/paths/path_flavor.h"

namespace dozurazi::policy {
namespace {

constexpr size_t kMaxCandidates = 64;

void AddPieces(std::string_view s, std::vector<std::string>& out, bool& complete) {
  auto add = [&](std::string_view c) {
    if (c.empty()) return;
    if (out.size() >= kMaxCandidates) {
      complete = false;
      return;
    }
    for (std::string_view scheme : {"fileb://", "file://"}) {
      if (c.starts_with(scheme)) c.remove_prefix(scheme.size());
    }
    if (c.starts_with('@')) c.remove_prefix(1);
    if (!c.empty()) out.emplace_back(c);
  };
  add(s);
  size_t start = 0;
  for (size_t k = 0; k <= s.size(); ++k) {
    if (k == s.size() || IsListSeparator(s, k)) {
      if (start > 0 || k < s.size()) add(s.substr(start, k - start));
      start = k + 1;
    }
  }
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::vector<std::string> PathCandidates(std::string_view word, bool* complete) {
  std::vector<std::string> out;
  bool all = true;
  AddPieces(word, out, all);
  for (size_t k = 0; k < word.size(); ++k) {
    if (word[k] == '=') AddPieces(word.substr(k + 1), out, all);
  }
  if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
    for (size_t k = 2; k < word.size() && IsAlnum(word[k - 1]); ++k) {
      AddPieces(word.substr(k), out, all);
    }
  }
  if (complete) *complete = all;
  return out;
}

bool IsWithin(std::string_view path, std::string_view dir) {
  if (dir == "/") return true;
  std::string p = PathKey(path);
  std::string d = PathKey(dir);
  if (IsRootPath(d)) return p.starts_with(d) || p + "/" == d;
  return p == d || (p.starts_with(d) && p.size() > d.size() && p[d.size()] == '/');
}

}  // namespace dozurazi::policy
