# The Windows build's libraries: cross-built by scripts/windows-deps.sh into
# DOZURAZI_WINDOWS_PREFIX (set by the toolchain file), everything linked
# statically so the program imports only system DLLs. WinHTTP and the
# Credential Manager take the places of libcurl and libsecret.
if(NOT DOZURAZI_WINDOWS_PREFIX OR NOT EXISTS ${DOZURAZI_WINDOWS_PREFIX}/include/utf8proc.h)
  message(FATAL_ERROR "The Windows libraries are missing: run scripts/windows-deps.sh first")
endif()
find_package(Threads REQUIRED)
find_package(yaml-cpp REQUIRED CONFIG)
find_package(md4c REQUIRED CONFIG)

# Header-only libraries, used as Debian ships them.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                           ${DOZURAZI_WINDOWS_PREFIX}/include)
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${DOZURAZI_WINDOWS_PREFIX}/include)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(PkgConfig::UTF8PROC STATIC IMPORTED)
set_target_properties(PkgConfig::UTF8PROC PROPERTIES
  IMPORTED_LOCATION ${DOZURAZI_WINDOWS_PREFIX}/lib/libutf8proc.a
  INTERFACE_INCLUDE_DIRECTORIES ${DOZURAZI_WINDOWS_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)

# The libcurl and libsecret header targets have no Windows counterpart.
add_library(dozurazi_curl_headers INTERFACE)
add_library(dozurazi_secret_headers INTERFACE)

# Every translation unit sees the same Windows API surface: Windows 10, the
# wide-character functions, no min/max macros, and the C library's
# thread-safe time functions (gmtime_r, localtime_r).
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE
                        _UNICODE _POSIX_THREAD_SAFE_FUNCTIONS)
# One self-contained executable: the C++ runtime, winpthreads and libgcc
# linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

if(BUILD_TESTING)
  find_package(GTest REQUIRED CONFIG)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS GTest::GTest)
  endif()
  set(HTTPLIB_INCLUDE_DIR ${DOZURAZI_WINDOWS_PREFIX}/include)
endif()
