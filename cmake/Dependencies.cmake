# Every dependency is a Debian package, found here once for the whole tree.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(fmt REQUIRED)
# md4c::md4c parses Markdown; md4c::md4c-html only decodes named entities.
find_package(md4c REQUIRED CONFIG)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# Header-only targets for code that must not link the library itself: libcurl and
# libsecret are loaded at run time, when a command first needs them, so that
# start-up does not pay for their dozens of shared libraries.
add_library(dozurazi_curl_headers INTERFACE)
target_include_directories(dozurazi_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
add_library(dozurazi_secret_headers INTERFACE)
target_include_directories(dozurazi_secret_headers SYSTEM INTERFACE ${LIBSECRET_INCLUDE_DIRS})

if(BUILD_TESTING OR DOZURAZI_BENCH)
  find_package(GTest REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
endif()
if(BUILD_TESTING)
  # Only the differential test of the inline scanners runs RE2.
  pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
endif()
if(DOZURAZI_BENCH)
  find_package(benchmark REQUIRED)
endif()
