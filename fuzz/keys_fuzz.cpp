// The key decoder on arbitrary bytes: no crash, nothing left unaccounted for
// after a flush, and the same events however the input is chunked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/runtime/keys.h"

namespace {

using dozurazi::tui::InputEvent;
using dozurazi::tui::Key;
using dozurazi::tui::KeyDecoder;
using dozurazi::tui::Paste;

std::string Describe(const std::vector<InputEvent>& events) {
  std::string out;
  for (const auto& event : events) {
    if (auto* key = std::get_if<Key>(&event)) {
      out += "k:" + key->String();
    } else {
      out += "p:" + std::get<Paste>(event).text;
    }
    out += '\0';
  }
  return out;
}

std::string DecodeInChunks(std::string_view input, size_t seed) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  size_t pos = 0;
  while (pos < input.size()) {
    seed = seed * 1103515245 + 12345;
    size_t n = 1 + (seed >> 16) % 7;
    auto got = decoder.Feed(input.substr(pos, n));
    events.insert(events.end(), got.begin(), got.end());
    pos += n;
  }
  auto rest = decoder.Flush();
  events.insert(events.end(), rest.begin(), rest.end());
  if (decoder.HasPending()) __builtin_trap();
  return Describe(events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunking; the rest is the terminal's output.
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  KeyDecoder decoder;
  auto events = decoder.Feed(input);
  auto rest = decoder.Flush();
  events.insert(events.end(), rest.begin(), rest.end());
  if (decoder.HasPending()) __builtin_trap();
  if (Describe(events) != DecodeInChunks(input, data[0])) __builtin_trap();
  return 0;
}
