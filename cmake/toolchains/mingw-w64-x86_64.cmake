# Cross-building the Windows x86-64 console program with Debian's mingw-w64.
# The posix thread model is the one whose libstdc++ has std::thread,
# std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DOZURAZI_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DOZURAZI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOZURAZI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DOZURAZI_MINGW_TRIPLET}-windres)

# Libraries come from the compiler's own sysroot and from the prefix that
# scripts/windows-deps.sh fills; never from the build machine's /usr.
set(DOZURAZI_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps/prefix"
    CACHE PATH "Cross-built libraries for the Windows build")
get_filename_component(DOZURAZI_WINDOWS_PREFIX "${DOZURAZI_WINDOWS_PREFIX}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${DOZURAZI_MINGW_TRIPLET} ${DOZURAZI_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(DOZURAZI_WINE wine)
if(DOZURAZI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DOZURAZI_WINE})
endif()
