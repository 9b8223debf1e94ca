# The version comes from project() and DOZURAZI_PRERELEASE in the top-level
# CMakeLists.txt; Commit is the source's short hash when git can tell it.
set(DOZURAZI_VERSION "${PROJECT_VERSION}")
if(DOZURAZI_PRERELEASE)
  string(APPEND DOZURAZI_VERSION "-${DOZURAZI_PRERELEASE}")
endif()
set(DOZURAZI_COMMIT "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE _rc)
  if(_rc EQUAL 0 AND _commit)
    set(DOZURAZI_COMMIT "${_commit}")
  endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/src/core/build_info.h.in
               ${PROJECT_BINARY_DIR}/generated/core/build_info.h @ONLY)
