#include "executor/path_words.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace dozurazi::executor {
namespace {

constexpr size_t kMaxCandidates = 64;

void AddPieces(std::string_view s, std::vector<std::string>& out) {
  auto add = [&](std::string_view c) {
    if (c.empty() || out.size() >= kMaxCandidates) return;
    for (std::string_view scheme : {"fileb://", "file://"}) {
      if (c.starts_with(scheme)) c.remove_prefix(scheme.size());
    }
    if (c.starts_with('@')) c.remove_prefix(1);
    if (!c.empty()) out.emplace_back(c);
  };
  add(s);
  size_t start = 0;
  for (size_t k = 0; k <= s.size(); ++k) {
    if (k == s.size() || s[k] == ',' || s[k] == ':') {
      if (start > 0 || k < s.size()) add(s.substr(start, k - start));
      start = k + 1;
    }
  }
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::vector<std::string> PathCandidates(std::string_view word) {
  std::vector<std::string> out;
  AddPieces(word, out);
  for (size_t k = 0; k < word.size(); ++k) {
    if (word[k] == '=') AddPieces(word.substr(k + 1), out);
  }
  if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
    for (size_t k = 2; k < word.size() && IsAlnum(word[k - 1]); ++k) {
      AddPieces(word.substr(k), out);
    }
  }
  return out;
}

std::string LexicalPath(std::string_view candidate, std::string_view home) {
  namespace fs = std::filesystem;
  std::string text(candidate);
  if (text == "~" || text.starts_with("~/")) text.replace(0, 1, home);
  fs::path p(text);
  if (p.is_relative()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  std::string folded = p.lexically_normal().string();
  while (folded.size() > 1 && folded.back() == '/') folded.pop_back();
  return folded;
}

std::string RealPath(const std::string& lexical) {
  // Most words name nothing on disk; one lstat spares realpath's walk.
  struct stat st {};
  if (lstat(lexical.c_str(), &st) != 0) return lexical;
  char buf[PATH_MAX];
  if (realpath(lexical.c_str(), buf)) return buf;
  return lexical;
}

bool IsWithin(std::string_view path, std::string_view dir) {
  if (dir == "/") return true;
  return path == dir ||
         (path.starts_with(dir) && path.size() > dir.size() && path[dir.size()] == '/');
}

}  // namespace dozurazi::executor
