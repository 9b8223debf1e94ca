#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace dozurazi::cli {

class Command;

// Values of every option of the tree, one text each, empty when not given.
// `thread` and `entity` are shared by `chat start` and `chat ask`.
struct Options {
  std::string config;
  std::string endpoint;
  std::string account_uuid;
  std::string prompt;
  std::string token;
  std::string thread;
  std::string entity;
  // `--local-commands` of the root command, `chat ask` and `chat start`.
  std::string local_commands;
  // The root command's `--version` switch.
  bool version = false;
  // `-c/--continue`: the most recent thread of this endpoint and account.
  bool continue_thread = false;
  // `--json` of `chat ask`, `chat history`, `doctor` and `auth status`.
  bool json = false;
  // `--raw` of `-p` and `chat ask`: the reply's Markdown as the service sent it.
  bool raw = false;
  // `chat history --clear`.
  bool clear = false;
  // `chat history --commands`.
  bool commands = false;
  // `--debug` on every command (or VEXLAR_DEBUG=1): the requests traced on stderr.
  bool debug = false;
};

// The streams a handler talks to, so handlers can run against pipes or
// temporary files in tests instead of the process's own streams.
struct Io {
  int stdin_fd = 0;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool stdin_tty = false;
  bool stdout_tty = false;
  bool stderr_tty = false;
  // Standard input is a terminal whose echo the program can switch off. On
  // Linux the same as `stdin_tty`; on Windows a console, not the pipe of a
  // Cygwin or MSYS terminal.
  bool stdin_console = false;
};

// Everything a command handler gets: the command that was selected, the
// parsed option values, the positional words and the I/O.
struct Invocation {
  const Command* command = nullptr;
  Options options;
  std::vector<std::string> words;
  Io io;
};

}  // namespace dozurazi::cli
