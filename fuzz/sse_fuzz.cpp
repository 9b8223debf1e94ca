// The chat event stream on arbitrary bytes: the line reader gives the same
// events however the bytes are chunked, every event it gives has a trimmed
// kind and data without line ends, and each event's data decodes the same on
// the fast path as with the general JSON parser. Every accessor answers only
// for its own kind.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/event.h"
#include "client/json_scan.h"
#include "client/sse_parser.h"

namespace {

using namespace dozurazi::client;

void check(bool ok) {
  if (!ok) std::abort();
}

using Events = std::vector<std::pair<std::string, std::string>>;

Events ParseInChunks(std::string_view bytes, uint32_t seed) {
  SseParser parser;
  Events out;
  auto sink = [&](std::string_view kind, std::string_view data) {
    out.emplace_back(kind, data);
    return true;
  };
  while (!bytes.empty()) {
    seed = seed * 1103515245u + 12345u;
    // Mostly short pieces, now and then a long one, so both the partial-line
    // path and the whole-lines-in-one-piece path are taken.
    size_t n = (seed >> 16) % 8 == 0 ? 1 + (seed >> 8) % 512 : 1 + (seed >> 16) % 5;
    n = std::min(n, bytes.size());
    check(parser.Feed(bytes.substr(0, n), sink));
    bytes.remove_prefix(n);
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The fast scanner promises to decode exactly as the general parser would.
void CheckFastPathAgrees(std::string_view data) {
  auto flat = ScanFlatObject(data);
  if (!flat) return;
  nlohmann::json full;
  try {
    full = nlohmann::json::parse(data);
  } catch (const nlohmann::json::exception&) {
    std::abort();  // the fast path accepted what is not JSON
  }
  check(full.is_object());
  check(flat->ToJson() == JsonObject::FromJson(std::move(full)).ToJson());
}

void CheckAccessors(const Event& event) {
  const EventKind kind = event.Kind;
  // The parsed kind always agrees with the name it came from.
  check(kind == ParseEventKind(event.Type));
  check(kind == EventKind::kUnknown || EventKindName(kind) == event.Type);
  check(event.TokenData().has_value() == (kind == EventKind::kToken));
  check(event.ResponseData().has_value() == (kind == EventKind::kResponse));
  check(event.ExecuteLocalToolData().has_value() == (kind == EventKind::kExecuteLocalTool));
  check(event.ToolStartData().has_value() == (kind == EventKind::kToolStart));
  check(event.ToolEndData().has_value() == (kind == EventKind::kToolEnd));
  if (auto connected = event.ConnectedData()) {
    check(kind == EventKind::kConnected && !connected->ThreadID.empty());
  }
  if (event.ErrorData()) check(kind == EventKind::kError || kind == EventKind::kToolError);
  if (auto start = event.ToolStartData(); start && start->Input) check(start->Input->is_object());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the chunking and the kind the data is also read as.
  const uint32_t seed = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Events whole = ParseInChunks(bytes, 0);
  {
    // One Feed call with everything.
    SseParser parser;
    Events at_once;
    parser.Feed(bytes, [&](std::string_view k, std::string_view d) {
      at_once.emplace_back(k, d);
      return true;
    });
    check(at_once == whole);
  }
  check(ParseInChunks(bytes, seed) == whole);

  constexpr EventKind kKinds[] = {
      EventKind::kConnected, EventKind::kToken,     EventKind::kResponse,
      EventKind::kToolStart, EventKind::kToolEnd,   EventKind::kExecuteLocalTool,
      EventKind::kError,     EventKind::kToolError, EventKind::kDone};
  const std::string_view picked = EventKindName(kKinds[seed % std::size(kKinds)]);
  for (const auto& [kind, text] : whole) {
    check(!kind.empty() && !text.empty());
    check(!IsSpace(kind.front()) && !IsSpace(kind.back()));
    check(text.find('\n') == std::string::npos);
    CheckFastPathAgrees(text);
    auto decoded = DecodeEventData(text);
    if (!decoded) {
      check(!decoded.error().message().empty());
      continue;
    }
    Event event{kind, *decoded};
    CheckAccessors(event);
    event.SetType(picked);
    CheckAccessors(event);
  }

  // The whole input as one event's data as well: most inputs never form an
  // event, and the decoder should see them too.
  CheckFastPathAgrees(bytes);
  if (auto decoded = DecodeEventData(bytes); decoded) {
    CheckAccessors(Event{std::string(picked), *decoded});
  }
  return 0;
}
