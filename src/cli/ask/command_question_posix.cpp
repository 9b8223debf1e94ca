#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "cli/ask/command_question.h"
#include "cli/ask/terminal_text.h"
#include "core/unicode_text.h"
#include "core/unique_fd.h"

namespace dozurazi::cli {
namespace {

constexpr size_t kLongestAnswer = 256;
constexpr int kWakeMilliseconds = 100;

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

class TerminalQuestion final : public CommandQuestion {
 public:
  TerminalQuestion(std::FILE* err, bool err_tty) : err_(err), err_tty_(err_tty) {}

  std::optional<chat::UserAnswer> Ask(const chat::CommandProposal& proposal,
                                      const core::Context& ctx) override {
    core::UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (tty.get() < 0) return std::nullopt;
    Say(tty.get(), QuestionText(proposal));
    for (;;) {
      Say(tty.get(), kQuestionPrompt);
      std::optional<std::string> line = ReadLine(tty.get(), ctx);
      // The end of the terminal or of the turn is no yes.
      if (!line) {
        Say(tty.get(), "\n");
        return chat::UserAnswer::kDecline;
      }
      if (auto answer = ParseAnswerLine(*line)) return answer;
      if (auto trimmed = core::TrimSpace(*line); !trimmed.empty() && trimmed.front() == 'e') {
        Say(tty.get(), NeutralizeControls(chat::ExplainAllowed(proposal)) + "\n");
      }
    }
  }

 private:
  void Say(int tty, std::string_view text) {
    if (err_tty_) {
      WriteNow(err_, text);
      return;
    }
    WriteAll(tty, text);
  }

  // One typed line; nullopt at the terminal's end or the turn's.
  static std::optional<std::string> ReadLine(int tty, const core::Context& ctx) {
    std::string line;
    for (;;) {
      if (ctx.Done()) return std::nullopt;
      pollfd wait{tty, POLLIN, 0};
      int ready = poll(&wait, 1, kWakeMilliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return std::nullopt;
      if (ready == 0) continue;
      char c = 0;
      ssize_t n = read(tty, &c, 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
      if (c == '\n' || c == '\r') return line;
      if (line.size() < kLongestAnswer) line += c;
    }
  }

  std::FILE* err_;
  bool err_tty_;
};

}  // namespace

std::unique_ptr<CommandQuestion> NewTerminalQuestion(std::FILE* err, bool err_tty) {
  return std::make_unique<TerminalQuestion>(err, err_tty);
}

}  // namespace dozurazi::cli
