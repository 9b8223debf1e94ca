// A stand-in for a cloud tool in the Windows end-to-end test: built as
// kubectl.exe, it prints a fixed table and the arguments it was given, one
// per line between brackets, so the test sees exactly what arrived.
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("NAME    READY   STATUS\nweb-1   1/1     Running\n");
  for (int i = 1; i < argc; ++i) {
    std::printf("[%s]\n", argv[i]);
  }
  return 0;
}
