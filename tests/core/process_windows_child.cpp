// The program process_windows_test runs: one small behaviour per mode, so
// each test sees exactly what a child did. Written against the system alone
// (no project code) so that what it reports is the system's view.

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Write(DWORD which, const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Out(const std::string& text) {
  Write(STD_OUTPUT_HANDLE, text);
}

// This program again, with `mode`, as a child of this one.
DWORD StartSelf(const wchar_t* mode, DWORD flags, DWORD* error) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" " + mode;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, flags | CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info)) {
    *error = GetLastError();
    return 0;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return info.dwProcessId;
}

void WriteFileText(const char* path, const std::string& text) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string mode = argv[1];
  if (mode == "exit" && argc > 2)
    ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)));
  if (mode == "crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 101;
  }
  if (mode == "out" && argc > 3) {
    Out(std::string(std::strtoul(argv[2], nullptr, 10), 'x'));
    Write(STD_ERROR_HANDLE, std::string(std::strtoul(argv[3], nullptr, 10), 'y'));
    return 0;
  }
  if (mode == "interleave") {
    Out("a");
    Write(STD_ERROR_HANDLE, "b");
    Out("c");
    return 0;
  }
  if (mode == "flood") {
    std::string block(65536, 'z');
    for (;;) Out(block);
  }
  if (mode == "sleep") {
    Sleep(INFINITE);
    return 0;
  }
  // A grandchild that sleeps; its pid goes to the file. "spawn" then sleeps
  // too, "spawn-exit" ends at once, leaving the grandchild behind.
  if ((mode == "spawn" || mode == "spawn-exit") && argc > 2) {
    DWORD error = 0;
    DWORD pid = StartSelf(L"sleep", 0, &error);
    if (pid == 0) return 102;
    WriteFileText(argv[2], std::to_string(pid));
    Out("started\n");
    if (mode == "spawn") Sleep(INFINITE);
    return 0;
  }
  if (mode == "breakaway") {
    DWORD error = 0;
    DWORD pid = StartSelf(L"sleep", CREATE_BREAKAWAY_FROM_JOB, &error);
    Out(pid == 0 ? "refused" : "escaped " + std::to_string(pid));
    return 0;
  }
  // The arguments after the mode, each as its length, a colon and itself.
  if (mode == "args") {
    std::string text;
    for (int i = 2; i < argc; ++i) text += std::to_string(std::strlen(argv[i])) + ":" + argv[i];
    Out(text);
    return 0;
  }
  if (mode == "env") {
    for (int i = 2; i < argc; ++i) {
      const char* value = std::getenv(argv[i]);
      Out(std::string(argv[i]) + (value ? "=" + std::string(value) : " unset") + "\n");
    }
    return 0;
  }
  if (mode == "stdin") {
    char buffer[256];
    DWORD n = 0;
    size_t total = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
      total += n;
    }
    Out(std::to_string(total));
    return 0;
  }
  // Sets the event whose handle value (in the parent) is given: that works
  // only if the handle was inherited.
  if (mode == "handle" && argc > 2) {
    auto value = static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10));
    Out(SetEvent(reinterpret_cast<HANDLE>(value)) ? "set" : "not inherited");
    return 0;
  }
  // Commits this many MiB: a job's memory limit refuses it.
  if (mode == "alloc" && argc > 2) {
    SIZE_T bytes = static_cast<SIZE_T>(std::strtoull(argv[2], nullptr, 10)) << 20;
    void* memory = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    Out(memory ? "allocated" : "refused");
    return 0;
  }
  if (mode == "limits") {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits, nullptr)) {
      Out("no job");
      return 0;
    }
    const auto& basic = limits.BasicLimitInformation;
    Out("flags=" + std::to_string(basic.LimitFlags) +
        " memory=" + std::to_string(limits.ProcessMemoryLimit) +
        " time=" + std::to_string(basic.PerProcessUserTimeLimit.QuadPart));
    return 0;
  }
  // Makes a file at the path given, or in TEMP when it is "-temp": "wrote"
  // or "refused" and the error number.
  if (mode == "write" && argc > 2) {
    std::string path = argv[2];
    if (path == "-temp") {
      const char* temp = std::getenv("TEMP");
      path = std::string(temp ? temp : "") + "\\probe.txt";
    }
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Out("refused " + std::to_string(GetLastError()));
      return 0;
    }
    CloseHandle(file);
    DeleteFileA(path.c_str());
    Out("wrote");
    return 0;
  }
  // Its own token as the system gives it: the integrity level's relative id
  // and how many privileges it holds.
  if (mode == "token") {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 103;
    unsigned char buffer[1024];
    DWORD size = 0;
    std::string text = "integrity=";
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
      PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
      text += std::to_string(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u));
    } else {
      text += "unknown";
    }
    text += " privileges=";
    if (GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size)) {
      text += std::to_string(reinterpret_cast<TOKEN_PRIVILEGES*>(buffer)->PrivilegeCount);
    } else {
      text += "unknown";
    }
    CloseHandle(token);
    Out(text);
    return 0;
  }
  return 100;
}
