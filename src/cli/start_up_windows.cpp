#include <fcntl.h>
#include <io.h>
#include <windows.h>
// Need windows.h first.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cerrno>
#include <cstdio>

#include "cli/start_up.h"
#include "core/descriptor_handle_windows.h"
#include "core/wide_text.h"

namespace dozurazi::cli {
namespace {

constexpr char kGraphicalShellNotice[] =
    "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";

// Wine runs a program started from a Unix terminal in a console of its own,
// which lists only that program too; there it is a command line all the same.
bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The process that started ours, or 0.
DWORD ParentProcessId() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  const DWORD self = GetCurrentProcessId();
  DWORD parent = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (bool more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  return parent;
}

// Whether the desktop's shell (Explorer, which owns the shell window)
// started us directly: a double-click on the program or the Run box, not a
// shortcut someone made for it.
bool StartedByDesktopShell() {
  // A shortcut was made to run us this way, with its own window settings.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if ((startup.dwFlags & STARTF_TITLEISLINKNAME) != 0) return false;
  HWND shell = GetShellWindow();
  if (shell == nullptr) return false;
  DWORD shell_process = 0;
  GetWindowThreadProcessId(shell, &shell_process);
  return shell_process != 0 && shell_process == ParentProcessId();
}

// A console that lists no process but ours, when the desktop's shell started
// us, was made for us: the window closes as soon as we end. A terminal
// profile or a shortcut that runs us through a terminal has a parent of its
// own (the terminal, cmd.exe), and a program that starts us with a console of
// our own but reads what we write (standard error not that console), or with
// no window to show, drives us itself; none of them gets the notice.
bool StartedFromGraphicalShell() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == nullptr || err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;
  return GetConsoleWindow() != nullptr && !RunsUnderWine() && StartedByDesktopShell();
}

// The console as we found it, put back when the process ends: the code page
// and the output modes are the console's, shared with the shell that stays.
struct ConsoleOutput {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  bool changed = false;
};
ConsoleOutput g_outputs[2];
UINT g_output_code_page = 0;

void RestoreConsole() {
  for (ConsoleOutput& output : g_outputs) {
    if (output.changed) SetConsoleMode(output.handle, output.mode);
    output.changed = false;
  }
  if (g_output_code_page != 0) SetConsoleOutputCP(g_output_code_page);
  g_output_code_page = 0;
}

// Ctrl+C, Ctrl+Break or a closing console end the process without running
// what atexit registered: the console is put back here, and the system's own
// handler then ends the process as usual.
BOOL WINAPI RestoreOnControl(DWORD) {
  RestoreConsole();
  return FALSE;
}

// Styled output and our replies are UTF-8 with escape sequences, so a
// console has to read them as such.
void PrepareConsoleOutput() {
  const DWORD streams[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  bool any_console = false;
  for (size_t i = 0; i < 2; ++i) {
    HANDLE handle = GetStdHandle(streams[i]);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
      continue;
    }
    any_console = true;
    // Both streams usually share one console: the first one saved the mode.
    if (i == 1 && g_outputs[0].changed && g_outputs[0].handle == handle) continue;
    const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (wanted != mode && SetConsoleMode(handle, wanted)) g_outputs[i] = {handle, mode, true};
  }
  if (!any_console) return;
  const UINT code_page = GetConsoleOutputCP();
  if (code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) g_output_code_page = code_page;
  std::atexit(RestoreConsole);
  SetConsoleCtrlHandler(RestoreOnControl, TRUE);
}

// A standard handle the process was started without is opened on NUL, so
// that writes to it succeed unseen and a file the program opens later never
// takes its descriptor number.
void OpenMissingStandardStreams() {
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd < 3; ++fd) {
    HANDLE handle = GetStdHandle(streams[fd]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    int opened = _wopen(L"NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) continue;
    if (opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
    SetStdHandle(streams[fd], core::HandleOfDescriptor(fd));
  }
}

}  // namespace

std::optional<int> PrepareProcess() {
  if (StartedFromGraphicalShell()) {
    std::fputs(kGraphicalShellNotice, stderr);
    std::fflush(stderr);
    Sleep(5000);
    return 1;
  }
  OpenMissingStandardStreams();
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  PrepareConsoleOutput();
  return std::nullopt;
}

// The C library turns the system's "the pipe is being closed" into EINVAL.
bool IsReaderGone(std::FILE* stream, int error) {
  if (error == EPIPE) return true;
  if (error != EINVAL) return false;
  const int fd = _fileno(stream);
  if (fd < 0) return false;
  HANDLE handle = core::HandleOfDescriptor(fd);
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

// main gets its arguments in the ANSI code page, which loses every character
// outside it; the wide command line has them all.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(core::Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace dozurazi::cli
