#include "chat/screen/program_model.h"

#include "chat/screen/update.h"
#include "chat/screen/view/layout.h"

namespace dozurazi::chat {

tui::Cmd ChatProgram::Init() {
  return chat::Init(model_);
}

tui::Cmd ChatProgram::Update(const tui::Msg& msg) {
  return chat::Update(model_, msg);
}

std::string ChatProgram::View() {
  return RenderScreen(model_);
}

}  // namespace dozurazi::chat
