// CommonMark's examples, judged by what a reader sees: every word the
// expected HTML shows is on screen, and no Markdown syntax (`*`, `_`, backquote,
// `#`, brackets, `<`, `>`, `~`) is left where the HTML has none.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/markdown.h"
#include "render/text_width.h"

namespace dozurazi::render {
namespace {

struct Example {
  int number = 0;
  std::string section, markdown, html;
};

std::vector<Example> LoadExamples() {
  std::ifstream in(DOZURAZI_COMMONMARK_EXAMPLES);
  const std::string fence(32, '`');
  std::vector<Example> examples;
  std::string line, section;
  enum { kOutside, kMarkdown, kHTML } state = kOutside;
  while (std::getline(in, line)) {
    if (state == kOutside) {
      if (line == fence + " example") {
        examples.push_back({static_cast<int>(examples.size()) + 1, section, "", ""});
        state = kMarkdown;
      } else if (line.starts_with("#")) {
        section = line.substr(line.find_first_not_of("# "));
      }
      continue;
    }
    if (state == kMarkdown && line == ".") {
      state = kHTML;
      continue;
    }
    if (state == kHTML && line == fence) {
      state = kOutside;
      continue;
    }
    // The examples write tabs as arrows.
    for (size_t p; (p = line.find("→")) != std::string::npos;) line.replace(p, 3, "\t");
    (state == kMarkdown ? examples.back().markdown : examples.back().html) += line + "\n";
  }
  return examples;
}

std::string DecodeEntities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t semi = s.find(';', i);
    const std::string_view name = s.substr(i, semi == std::string_view::npos ? 0 : semi - i + 1);
    if (name == "&amp;")
      out += '&';
    else if (name == "&lt;")
      out += '<';
    else if (name == "&gt;")
      out += '>';
    else if (name == "&quot;")
      out += '"';
    else {
      out += s[i];
      continue;
    }
    i = semi;
  }
  return out;
}

// What the HTML shows, and the characters of the Markdown syntax set it may
// still show: its own text, raw HTML it passed through (tags found verbatim in
// the source), and the image addresses and code languages the terminal shows
// in place of a picture or a class attribute.
struct Expected {
  std::string text;
  std::string allowed;
};

Expected Visible(const Example& e) {
  Expected out;
  const std::string& html = e.html;
  for (size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      const size_t next = html.find('<', i);
      out.text += DecodeEntities(html.substr(i, next - i));
      i = next == std::string::npos ? html.size() : next;
      continue;
    }
    size_t end = html.find('>', i);
    if (end == std::string::npos) end = html.size() - 1;
    const std::string tag = html.substr(i, end - i + 1);
    if (e.markdown.find(tag) != std::string::npos) out.allowed += tag;
    for (std::string_view attribute : {"src=\"", "class=\"language-"}) {
      if (size_t a = tag.find(attribute); a != std::string::npos) {
        a += attribute.size();
        out.allowed += DecodeEntities(tag.substr(a, tag.find('"', a) - a));
      }
    }
    out.text += ' ';
    i = end + 1;
  }
  return out;
}

// Empty when the rendering passes, else why not.
std::string Judge(const Example& e) {
  const std::string shown =
      StripEscapes(RenderMarkdownSimple(e.markdown, 1000, ColorProfile::kTrueColor));
  const Expected expected = Visible(e);
  std::istringstream words(expected.text);
  for (std::string word; words >> word;) {
    if (shown.find(word) == std::string::npos) return "missing word '" + word + "'";
  }
  for (char c : std::string_view("*_`#[]<>~")) {
    const auto count = [c](std::string_view s) { return std::count(s.begin(), s.end(), c); };
    if (count(shown) > count(expected.text) + count(expected.allowed)) {
      return std::string("left over '") + c + "'";
    }
  }
  return "";
}

TEST(CommonMarkSpec, ExamplesShowWhatTheHTMLShows) {
  const std::vector<Example> examples = LoadExamples();
  ASSERT_EQ(examples.size(), 652u) << "examples file not found or not 0.31.2";
  int passed = 0;
  for (const Example& e : examples) {
    const std::string why = Judge(e);
    if (why.empty()) {
      ++passed;
    } else {
      std::cout << "example " << e.number << " (" << e.section << "): " << why << "\n";
    }
  }
  std::cout << passed << " of " << examples.size() << " pass\n";
  EXPECT_GE(passed, 620);
}

}  // namespace
}  // namespace dozurazi::render
