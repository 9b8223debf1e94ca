#include "tui/runtime/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozurazi::tui {
namespace {

std::string Describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const auto& event : events) {
    if (!out.empty()) out += ' ';
    if (auto* key = std::get_if<Key>(&event)) {
      out += key->String();
    } else {
      out += "paste(" + std::get<Paste>(event).text + ")";
    }
  }
  return out;
}

void Append(std::vector<InputEvent>& all, std::vector<InputEvent> more) {
  all.insert(all.end(), more.begin(), more.end());
}

// Decodes `bytes` cut into the given chunk sizes (the rest in one last chunk),
// then flushes as the program does after its short wait.
std::string Decode(std::string_view bytes, const std::vector<size_t>& cuts = {}) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  size_t pos = 0;
  for (size_t cut : cuts) {
    Append(events, decoder.Feed(bytes.substr(pos, cut)));
    pos += cut;
  }
  Append(events, decoder.Feed(bytes.substr(pos)));
  Append(events, decoder.Flush());
  EXPECT_FALSE(decoder.HasPending());
  return Describe(events);
}

struct Case {
  std::string bytes;
  std::string keys;
};

const Case kCases[] = {
    // Text and control bytes.
    {"hi", "h i"},
    {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"\r", "enter"},
    {"\t", "tab"},
    {"\x7f", "backspace"},
    {"\x08", "ctrl+h"},
    {"\n", "ctrl+j"},
    {"\x03\x01\x1a", "ctrl+c ctrl+a ctrl+z"},
    {std::string("\x00\x1f", 2), "ctrl+@ ctrl+_"},
    {" ", " "},
    // Esc alone, and Alt as an Esc prefix.
    {"\x1b", "esc"},
    {"\x1b\r", "alt+enter"},
    {"\x1b\x7f", "alt+backspace"},
    {"\x1b"
     "b\x1b"
     "f",
     "alt+b alt+f"},
    {"\x1b<\x1b>", "alt+< alt+>"},
    {"\x1b\x03", "ctrl+alt+c"},
    {"\x1b\xc3\xa9", "alt+\xc3\xa9"},
    {"\x1b\x1b", "alt+esc"},
    {"\x1b[", "alt+["},
    {"\x1bO", "alt+O"},
    // xterm cursor keys, normal and application mode, with modifiers.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", "up down right left"},
    {"\x1bOA\x1bOD", "up left"},
    {"\x1b[1;3D\x1b[1;3C", "alt+left alt+right"},
    {"\x1b[1;5A\x1b[1;2B", "ctrl+up shift+down"},
    {"\x1b\x1b[D", "alt+left"},
    {"\x1b[H\x1b[F\x1bOH\x1bOF", "home end home end"},
    {"\x1b[1;5H\x1b[1;5F", "ctrl+home ctrl+end"},
    {"\x1b[Z", "shift+tab"},
    // VT220 and Linux console keys.
    {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "home end home end"},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "insert delete pgup pgdown"},
    {"\x1b[3;3~\x1b[5;5~", "alt+delete ctrl+pgup"},
    {"\x1b[[A\x1b[[E", "f1 f5"},
    {"\x1bOP\x1b[15~\x1b[24~", "f1 f5 f12"},
    // rxvt variants.
    {"\x1b[7^\x1b[8^", "ctrl+home ctrl+end"},
    {"\x1bOd\x1b[a", "ctrl+left shift+up"},
    // CSI u and modifyOtherKeys.
    {"\x1b[13;3u\x1b[27;3;13~", "alt+enter alt+enter"},
    {"\x1b[99;5u", "ctrl+c"},
    // Bracketed paste: one message, control keys inside are text.
    {"\x1b[200~a\rb\x1b[A\x1b[201~x", "paste(a\rb\x1b[A) x"},
    {"\x1b[200~\x1b[201~", "paste()"},
    // SGR mouse reports: the wheel (with or without modifiers) becomes a key;
    // clicks, releases, motion and broken reports are dropped.
    {"\x1b[<64;10;5M\x1b[<65;1;1M", "wheelup wheeldown"},
    {"\x1b[<80;3;3M", "wheelup"},
    {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;4;4M\x1b[<64;1M\x1b[<64;1;1m", ""},
    // Replies and sequences that are not keys are dropped whole.
    {"\x1b[?1;2c\x1b[12;40R", ""},
    {"\x1b[1;5X", ""},
    {"a\xff\x80z", "a z"},
    {"\xc2\x85", ""},
    {"\xe2\x82", ""},
};

TEST(KeyDecoderTest, DecodesSequencesWhicheverWayTheyAreChunked) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    // Every cut into two chunks, and one byte at a time.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(Decode(c.bytes, {cut}), c.keys) << "cut at " << cut;
    }
    EXPECT_EQ(Decode(c.bytes, std::vector<size_t>(c.bytes.size(), 1)), c.keys);
  }
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequenceUntilFlushed) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.HasPending());
  EXPECT_EQ(Describe(decoder.Feed("[1;3")), "");
  EXPECT_EQ(Describe(decoder.Feed("Da")), "alt+left a");
  EXPECT_FALSE(decoder.HasPending());

  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_EQ(Describe(decoder.Flush()), "esc");
  EXPECT_EQ(Describe(decoder.Feed("x")), "x");
}

TEST(KeyDecoderTest, PasteWithoutEndMarkerIsDeliveredOnFlushAndInputGoesOn) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b[200~half a paste").empty());
  EXPECT_TRUE(decoder.InPaste());
  EXPECT_EQ(Describe(decoder.Flush()), "paste(half a paste)");
  EXPECT_EQ(Describe(decoder.Feed("\x03")), "ctrl+c");
}

TEST(KeyDecoderTest, OverlongSequenceIsDroppedWholeNotTyped) {
  std::string garbage = "\x1b[" + std::string(100, '1') + "Ak";
  EXPECT_EQ(Decode(garbage), "k");
  EXPECT_EQ(Decode(garbage, {40, 30}), "k");
  EXPECT_EQ(Decode(garbage, std::vector<size_t>(garbage.size(), 1)), "k");
}

}  // namespace
}  // namespace dozurazi::tui
