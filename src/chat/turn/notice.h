#pragma once

#include <string>

namespace dozurazi::chat {

// What a turn tells the user besides the answer, as values: each front end
// words and places them its own way, and neutralises the service's texts in
// them for where they are shown.
struct TurnNotice {
  enum class Kind {
    kServerToolStarted,      // subject: the service's tool
    kServerToolCompleted,    // subject: the service's tool
    kLocalCommandStarted,    // subject: the tool type, detail: the command
    kLocalCommandCompleted,  // subject: the tool type
    kLocalCommandFailed,     // subject: the tool type, detail: the failure
    kLocalCommandRefused,    // subject: the tool type, detail: why it never ran
    kResultNotPosted,        // detail: why the outcome did not reach the service
  };
  Kind kind;
  std::string subject{};
  std::string detail{};
};

}  // namespace dozurazi::chat
