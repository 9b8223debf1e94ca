// A small program on the terminal runtime for the tmux test: it echoes what is
// typed (through the text area), shows the window size and runs a spinner.
// Ctrl+C quits; with --pid-file it writes its process id there first.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "tui/runtime/program.h"
#include "tui/widgets/spinner.h"
#include "tui/widgets/textarea.h"

namespace {

using namespace dozurazi::tui;

class DemoModel : public ProgramModel {
 public:
  DemoModel() : spinner_(Spinner::Dot()) {
    input_.placeholder = "type here";
    input_.SetHeight(2);
  }

  Cmd Init() override { return Batch({input_.Focus(), spinner_.Tick()}); }

  Cmd Update(const Msg& msg) override {
    if (auto* key = msg.As<KeyMsg>(); key && key->String() == "ctrl+c") return Quit();
    if (auto* size = msg.As<WindowSizeMsg>()) {
      width_ = size->width;
      height_ = size->height;
      input_.SetWidth(width_);
    }
    return Batch({spinner_.Update(msg), input_.Update(msg)});
  }

  std::string View() override {
    std::string view = "size " + std::to_string(width_) + "x" + std::to_string(height_) + " " +
                       spinner_.View() + "\n";
    view += "echo: " + input_.Value() + "\n";
    view += std::string(static_cast<size_t>(width_), '=') + "\n";
    view += input_.View();
    return view;
  }

 private:
  TextArea input_;
  Spinner spinner_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--pid-file") {
    std::ofstream(argv[2]) << getpid() << "\n";
  }
  DemoModel model;
  Program program(model);
  auto status = program.Run();
  if (program.killed_by_signal() != 0) {
    std::signal(program.killed_by_signal(), SIG_DFL);
    std::raise(program.killed_by_signal());
  }
  if (!status) {
    std::fprintf(stderr, "Error: %s\n", status.error().message().c_str());
    return 1;
  }
  return 0;
}
