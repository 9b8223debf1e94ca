#pragma once

#include <string>

#include "chat/screen/model/model.h"
#include "tui/runtime/program.h"

namespace dozurazi::chat {

// The chat's Model as the terminal runtime's ProgramModel: the runtime calls
// Init, Update and View on its update thread, and the model changes in place.
class ChatProgram : public tui::ProgramModel {
 public:
  explicit ChatProgram(Model model) : model_(std::move(model)) {}

  tui::Cmd Init() override;
  tui::Cmd Update(const tui::Msg& msg) override;
  std::string View() override;

  Model& model() { return model_; }
  const Model& model() const { return model_; }

 private:
  Model model_;
};

}  // namespace dozurazi::chat
