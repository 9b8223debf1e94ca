#include "cli/root.h"

int main(int argc, char** argv) {
  return dozurazi::cli::Execute(argc, argv);
}
