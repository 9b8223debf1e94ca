// Writes the arguments it was started with (after the program), as the C
// runtime split its command line, to standard output: each as its length in
// bytes of UTF-8, a colon and the bytes. Built with -municode so wmain gets
// the C runtime's own UTF-16 split, which is what a Windows program sees.

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    int wide = static_cast<int>(wcslen(argv[i]));
    int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, arg.data(), n, nullptr, nullptr);
    out += std::to_string(arg.size()) + ":" + arg;
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
            nullptr);
  return 0;
}
