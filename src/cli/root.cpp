#include "cli/root.h"

namespace dozurazi::cli {

int Execute(int, char**) { return 0; }

}  // namespace dozurazi::cli
