# With DOZURAZI_DEBIAN_BUILDFLAGS (the release preset), the compiler and linker
# flags Debian builds its own packages with, from dpkg-buildflags with every
# hardening feature: stack protector, stack clash protection, fortified
# functions, read-only relocations bound at start (relro, now) and PIE.
option(DOZURAZI_DEBIAN_BUILDFLAGS "Build with dpkg-buildflags' hardening flags" OFF)
if(NOT DOZURAZI_DEBIAN_BUILDFLAGS OR WIN32)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
function(dozurazi_debian_flags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS}
            --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
dozurazi_debian_flags(CPPFLAGS _cppflags)
dozurazi_debian_flags(CFLAGS _cflags)
dozurazi_debian_flags(CXXFLAGS _cxxflags)
dozurazi_debian_flags(LDFLAGS _ldflags)
string(APPEND CMAKE_C_FLAGS " ${_cppflags} ${_cflags}")
string(APPEND CMAKE_CXX_FLAGS " ${_cppflags} ${_cxxflags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${_ldflags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${_ldflags}")
