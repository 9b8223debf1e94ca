# What `cmake --install` puts where, by the GNU directory names: the program
# under both of its names, a completion script per shell where that shell
# looks for one, the manual page (with this build's version), and the user's
# guide.
set(_generated ${PROJECT_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${_generated})

# The help texts say `vexlarai`; the program behaves the same under either
# name, so the second name is only a link.
configure_file(${PROJECT_SOURCE_DIR}/docs/dozurazi.1.in ${_generated}/dozurazi.1 @ONLY)
file(CREATE_LINK dozurazi ${_generated}/vexlarai SYMBOLIC)
file(CREATE_LINK dozurazi.1.gz ${_generated}/vexlarai.1.gz SYMBOLIC)
file(CREATE_LINK dozurazi ${_generated}/vexlarai.bash-link SYMBOLIC)
file(CREATE_LINK dozurazi.fish ${_generated}/vexlarai.fish SYMBOLIC)

# The completion scripts come from the built program, so they always match
# its command tree.
set(_completions)
foreach(_shell bash zsh fish)
  set(_script ${_generated}/dozurazi.${_shell})
  add_custom_command(
    OUTPUT ${_script}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:dozurazi>;completion;${_shell}"
            -DOUTPUT=${_script} -P ${PROJECT_SOURCE_DIR}/cmake/WriteCommandOutput.cmake
    DEPENDS dozurazi ${PROJECT_SOURCE_DIR}/cmake/WriteCommandOutput.cmake
    COMMENT "Writing the ${_shell} completion script"
    VERBATIM)
  list(APPEND _completions ${_script})
endforeach()
add_custom_target(dozurazi_completions ALL DEPENDS ${_completions})

# Debian's layout: manual pages and the changelog compressed (without a time
# stamp, so a rebuild is byte for byte the same), and the copyright file
# beside the guide. The changelog carries the package's version.
set(DOZURAZI_DEB_VERSION ${PROJECT_VERSION})
if(DOZURAZI_PRERELEASE)
  string(APPEND DOZURAZI_DEB_VERSION "~${DOZURAZI_PRERELEASE}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog.in ${_generated}/changelog @ONLY)
set(_compressed)
foreach(_file dozurazi.1 changelog)
  add_custom_command(
    OUTPUT ${_generated}/${_file}.gz
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=gzip;-9nc;${_generated}/${_file}"
            -DOUTPUT=${_generated}/${_file}.gz -P ${PROJECT_SOURCE_DIR}/cmake/WriteCommandOutput.cmake
    DEPENDS ${_generated}/${_file} ${PROJECT_SOURCE_DIR}/cmake/WriteCommandOutput.cmake
    COMMENT "Compressing ${_file}"
    VERBATIM)
  list(APPEND _compressed ${_generated}/${_file}.gz)
endforeach()
add_custom_target(dozurazi_compressed_docs ALL DEPENDS ${_compressed})

install(TARGETS dozurazi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${_generated}/vexlarai DESTINATION ${CMAKE_INSTALL_BINDIR})

# bash-completion and fish load a script by the command's name, so each name
# gets a file (the second a link); zsh reads the names from the #compdef line.
install(FILES ${_generated}/dozurazi.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME dozurazi)
install(FILES ${_generated}/vexlarai.bash-link
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vexlarai)
install(FILES ${_generated}/dozurazi.zsh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions RENAME _dozurazi)
install(FILES ${_generated}/dozurazi.fish ${_generated}/vexlarai.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

install(FILES ${_generated}/dozurazi.1.gz ${_generated}/vexlarai.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_generated}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/deb/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md")
