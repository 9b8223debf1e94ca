#include "cli/root.h"
#include "core/self_protection.h"

int main(int argc, char** argv) {
  // Before anything reads the token. A failure here leaves the program as
  // protected as the system allows and is not worth refusing to run for.
  (void)dozurazi::core::ProtectThisProcess();
  return dozurazi::cli::Execute(argc, argv);
}
