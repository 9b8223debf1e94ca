#include "policy/paths/special_files.h"

#include "core/files/file_probe.h"
#include "policy/paths/path_flavor.h"
#include "policy/paths/path_words.h"

namespace dozurazi::policy {
namespace {

bool IsSpecial(const std::string& candidate, std::string_view home) {
  if (NamesSpecialByText(candidate)) return true;
  if (NamesNullDevice(candidate)) return false;
  // A data stream of a file that exists is that file under another name.
  const std::optional<std::string> stream_of = StreamBase(candidate);
  for (const auto& lexical : LexicalPaths(stream_of ? *stream_of : candidate, home)) {
    if (InSpecialTree(lexical)) return true;
    const core::FileKind kind = core::ProbeFile(lexical, /*follow=*/true);
    if (kind == core::FileKind::kMissing) continue;
    if (stream_of || InSpecialTree(RealPath(lexical))) return true;
    if (kind == core::FileKind::kPipe || kind == core::FileKind::kSocket ||
        kind == core::FileKind::kDevice || kind == core::FileKind::kOther) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> SpecialFileRefusal(const std::vector<std::string>& words,
                                              std::string_view home) {
  for (size_t i = 1; i < words.size(); ++i) {
    bool complete = true;
    const auto candidates = PathCandidates(words[i], &complete);
    if (!complete && RefusesUncheckedPaths()) {
      return "Command blocked: '" + words[i] + "' names more paths than can be checked.";
    }
    for (const auto& candidate : candidates) {
      if (IsSpecial(candidate, home)) {
        return "Command blocked: '" + words[i] + "' " + std::string(SpecialFileRule());
      }
    }
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
