#include "cli/root.h"
#include "core/self_protection.h"

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer only: OpenSSL, loaded with libcurl, keeps state of its
// own that it frees only when the process exits in an orderly way after
// every transfer has ended. The chat may end while its login check is still
// in a TLS handshake on another thread, and that state then shows as a leak
// of libcrypto's, not of ours.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
  return "leak:libcrypto.so\n";
}
// A suppression used is otherwise listed on stderr, which the tests expect
// to stay as the program left it.
extern "C" const char* __lsan_default_options() {  // NOLINT(readability-identifier-naming)
  return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
  // Before anything reads the token. A failure here leaves the program as
  // protected as the system allows and is not worth refusing to run for.
  (void)dozurazi::core::ProtectThisProcess();
  return dozurazi::cli::Execute(argc, argv);
}
