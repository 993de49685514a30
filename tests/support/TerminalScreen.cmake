# A program on a terminal, for the scripts that test one as a person uses it:
# tmux gives it a terminal, send-keys types, capture-pane reads the screen.
# The including script sets socket (the tmux server's) and session (its pane).

find_program(TMUX tmux REQUIRED)

function(tmux)
  execute_process(COMMAND ${TMUX} -S ${socket} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tmux ${ARGN}: ${err}")
  endif()
  set(tmux_output "${out}" PARENT_SCOPE)
endfunction()

# The screen is redrawn by the program in its own time: wait, bounded, until it
# shows what is expected (the end of the screen, its blanks dropped).
function(wait_for_screen regex)
  foreach(attempt RANGE 100)
    tmux(capture-pane -p -t ${session})
    string(STRIP "${tmux_output}" tmux_output)  # the blank rows below, and the blank after a prompt
    if(tmux_output MATCHES "${regex}")
      set(tmux_output "${tmux_output}" PARENT_SCOPE)
      return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  message(FATAL_ERROR "the screen never showed ${regex}:\n${tmux_output}")
endfunction()

# Waits, bounded, for the file the pane's command leaves at its end.
function(wait_for_file file what)
  foreach(attempt RANGE 100)
    if(EXISTS ${file})
      return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  tmux(capture-pane -p -t ${session})
  message(FATAL_ERROR "${what}:\n${tmux_output}")
endfunction()
