# What the trace and replay test scripts share: paths as the programs take
# them (on wine's drive Z: for a Windows build, with WINDOWS set), running a
# program with settings (under EMULATOR when set; its line ends read as "\n"),
# and a text as a list of its lines.

# The path as the programs take it.
function(native path out)
  if(WINDOWS)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# run_host(<status> <output> <errors> [NAME=value...] program args...): runs the
# program with the settings in its environment.
function(run_host out_status out_output out_errors)
  set(settings "")
  set(command "")
  foreach(word IN LISTS ARGN)
    if(command STREQUAL "" AND word MATCHES "^TALVANE_[A-Z_]+=")
      list(APPEND settings "${word}")
    else()
      list(APPEND command "${word}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${settings} ${EMULATOR} ${command}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
  string(REPLACE "\r\n" "\n" output "${output}")
  string(REPLACE "\r\n" "\n" errors "${errors}")
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

function(lines_of text out)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

