#pragma once

// The rows of a corpus file (tests/policy/corpus/*.tsv), for the corpus
// tests of both platforms. Row format, tab-separated: verdict, tool type,
// command, note. The verdict is "refused" or "allowed". Lines starting with
// '#' and blank lines are skipped. In the command column "\t" and "\n" stand
// for a tab and a line feed; no other escape is read, so every other
// backslash is the command's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy::test_support {

// The corpus of Windows paths, which only the Windows build plays.
inline constexpr std::string_view kWindowsCorpus = "windows.tsv";

struct CorpusRow {
  int line = 0;
  bool refused = false;
  std::string tool_type;
  std::string command;
  std::string note;
};

inline std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 't' || s[i + 1] == 'n')) {
      out += s[i + 1] == 't' ? '\t' : '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cols;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cols;
    start = tab + 1;
  }
}

// The rows of one file; a malformed row fails the test with its line number.
inline std::vector<CorpusRow> ReadCorpus(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<CorpusRow> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    auto cols = SplitTabs(line);
    if (cols.size() < 3 || (cols[0] != "refused" && cols[0] != "allowed")) {
      ADD_FAILURE() << file.filename().string() << ":" << number << ": malformed row: " << line;
      continue;
    }
    rows.push_back(CorpusRow{number, cols[0] == "refused", cols[1], Unescape(cols[2]),
                             cols.size() > 3 ? cols[3] : ""});
  }
  return rows;
}

}  // namespace dozurazi::policy::test_support
