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
file(CREATE_LINK dozurazi.1 ${_generated}/vexlarai.1 SYMBOLIC)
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

install(FILES ${_generated}/dozurazi.1 ${_generated}/vexlarai.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md")
