#include "tui/runtime/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozurazi::tui {
namespace {

ConsoleKey Press(char16_t unit, uint16_t repeat = 1) {
  return {.down = true, .virtual_key = 0, .unit = unit, .repeat = repeat};
}
ConsoleKey Release(char16_t unit, uint16_t virtual_key = 0x41) {
  return {.down = false, .virtual_key = virtual_key, .unit = unit, .repeat = 1};
}

struct KeysCase {
  const char* name;
  // Each inner list is one read of records.
  std::vector<std::vector<ConsoleKey>> reads;
  std::string text;
};

TEST(ConsoleKeyTextTest, TurnsKeyRecordsIntoTheBytesATerminalSends) {
  const KeysCase cases[] = {
      {"ascii presses, releases skipped",
       {{Press(u'h'), Release(u'h'), Press(u'i'), Release(u'i')}},
       "hi"},
      {"a record without a character", {{Press(0), Press(u'a')}}, "a"},
      {"control character", {{Press(0x03)}}, "\x03"},
      {"escape sequence of an arrow key", {{Press(0x1b), Press(u'['), Press(u'A')}}, "\x1b[A"},
      {"two and three byte characters",
       {{Press(u'\u00e9'), Press(u'\u20ac')}},
       "\xc3\xa9\xe2\x82\xac"},
      {"a held key repeats", {{Press(u'x', 3)}}, "xxx"},
      {"repeat count 0 is one press", {{Press(u'x', 0)}}, "x"},
      {"Alt+numpad character on the release of Alt",
       {{Release(u'\u00e9', kAltVirtualKey)}},
       "\xc3\xa9"},
      {"surrogate pair", {{Press(0xD83D), Press(0xDE00)}}, "\xf0\x9f\x98\x80"},
      {"surrogate pair split over two reads",
       {{Press(0xD83D)}, {Press(0xDE00)}},
       "\xf0\x9f\x98\x80"},
      {"a release between the halves",
       {{Press(0xD83D), Release(0xD83D), Press(0xDE00)}},
       "\xf0\x9f\x98\x80"},
      {"lone high half before a character",
       {{Press(0xD83D), Press(u'a')}},
       "\xef\xbf\xbd"
       "a"},
      {"two high halves",
       {{Press(0xD83D), Press(0xD83D), Press(0xDE00)}},
       "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"lone low half",
       {{Press(0xDE00), Press(u'a')}},
       "\xef\xbf\xbd"
       "a"},
  };
  for (const KeysCase& c : cases) {
    ConsoleKeyText text;
    std::string out;
    for (const auto& read : c.reads) {
      for (const ConsoleKey& key : read) text.Add(key, out);
    }
    EXPECT_EQ(out, c.text) << c.name;
  }
}

TEST(ConsoleKeyTextTest, AHalfLeftAtTheEndBecomesAReplacement) {
  ConsoleKeyText text;
  std::string out;
  text.Add(Press(u'a'), out);
  text.Add(Press(0xD83D), out);
  EXPECT_EQ(out, "a");
  text.Finish(out);
  EXPECT_EQ(out, "a\xef\xbf\xbd");
  text.Finish(out);
  EXPECT_EQ(out, "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace dozurazi::tui
