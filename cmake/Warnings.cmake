# Warnings are errors only for our own targets; dependencies come from system headers.
function(dozurazi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
