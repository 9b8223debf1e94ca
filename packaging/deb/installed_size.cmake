# Run by CPack after each .deb is made (CPACK_POST_BUILD_SCRIPTS): sets the
# Installed-Size field to what dpkg-gencontrol would count (each file in
# whole KiB rounded up, each directory and link one KiB), since CPack counts
# a symbolic link as its target's size.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/installed_size.sh ${_deb}
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "setting Installed-Size of ${_deb} failed: ${_status}")
  endif()
endforeach()
