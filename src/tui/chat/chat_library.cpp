// The chat library's sources are listed in core_sources.cmake and view_sources.cmake.
