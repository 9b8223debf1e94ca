#pragma once

#include <string>
#include <vector>

#include "render/style.h"
#include "tui/runtime/command.h"

namespace dozurazi::tui {

// The spinner's own timer message; each spinner only takes its own.
struct SpinnerTickMsg {
  int id = 0;
  int tag = 0;
};

// An animation of text frames at a fixed rate, driven by its own tick.
class Spinner {
 public:
  Spinner(std::vector<std::string> frames, int frames_per_second);

  // The eight-frame braille dots, 10 frames a second.
  static Spinner Dot();

  // Starts the animation (Init returns it); each tick re-arms the next one.
  Cmd Tick();
  Cmd Update(const Msg& msg);
  std::string View() const;

  render::Style style;
  // How `style` is drawn: the profile of the terminal the front end draws
  // on; plain until it says otherwise.
  render::ColorProfile profile = render::ColorProfile::kNone;
  int id() const { return id_; }
  size_t frame() const { return frame_; }

 private:
  std::vector<std::string> frames_;
  Clock::duration interval_;
  size_t frame_ = 0;
  int id_;
  int tag_ = 0;
};

}  // namespace dozurazi::tui
