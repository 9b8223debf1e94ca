#pragma once

namespace dozurazi::cli {

bool isStdinTTY();
bool isStdoutTTY();

}  // namespace dozurazi::cli
