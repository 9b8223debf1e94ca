#pragma once

namespace dozurazi::cli {

// The whole run of the executable; returns the process exit status.
int Execute(int argc, char** argv);

}  // namespace dozurazi::cli
