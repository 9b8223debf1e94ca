#include "core/process/process.h"
#include "executor/bash_location.h"

namespace dozurazi::executor {

std::optional<std::string> FindBash(std::optional<std::string_view> search_path) {
  return search_path ? core::LookPath("bash", *search_path) : core::LookPath("bash");
}

std::optional<std::string> FindRouteProgram(std::string_view program,
                                            std::optional<std::string_view> search_path) {
  return search_path ? core::LookPath(program, *search_path) : core::LookPath(program);
}

}  // namespace dozurazi::executor
