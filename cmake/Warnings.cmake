# Warnings are errors only for our own targets; dependencies come from system headers.
function(dozurazi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++'s own string
  # concatenation (a known false positive of that release), not in our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# dozurazi_platform_sources(target POSIX files... WINDOWS files...): the
# sources whose behaviour differs by platform, one file per platform.
function(dozurazi_platform_sources target)
  cmake_parse_arguments(P "" "" "POSIX;WINDOWS" ${ARGN})
  if(WIN32)
    target_sources(${target} PRIVATE ${P_WINDOWS})
  else()
    target_sources(${target} PRIVATE ${P_POSIX})
  endif()
endfunction()
