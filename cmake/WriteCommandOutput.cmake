# cmake -DCOMMAND=<program;args> -DOUTPUT=<file> -P WriteCommandOutput.cmake
# Runs the built program and keeps what it writes to stdout, for files made
# by the program itself at build time (the shell completion scripts). The
# output lands under a temporary name first, so a failed run leaves no
# half-written file for the next build to take as up to date.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${COMMAND} failed: ${status}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
