# Two `talvane shell --sim`s on terminals of tmux, one history file: the lines
# of both are in it, in the order they were entered, in libedit's own format
# (its header line, a blank as \040), and a third shell's libedit reads them
# back (Up recalls them, decoded). Then both shells enter lines at once, as
# fast as tmux types them: none is lost.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> -P ShellSharedHistory.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(history ${WORK_DIR}/history)
set(socket ${WORK_DIR}/tmux.socket)
include(${CMAKE_CURRENT_LIST_DIR}/../support/TerminalScreen.cmake)

# A shell in tmux session `name`, its exit status left in WORK_DIR/name.exit
# (the script outlives a Ctrl-C, as in ShellTerminal.cmake).
function(start_shell name)
  file(WRITE ${WORK_DIR}/${name}.sh
    "trap : INT\n'${PROGRAM}' shell --sim --history '${history}'\necho $? > '${WORK_DIR}/${name}.exit'\nsleep 60\n")
  set(first_option "")
  if(NOT EXISTS ${socket})
    set(first_option -f /dev/null)
  endif()
  tmux(${first_option} new-session -d -s ${name} -x 250 -y 30 "sh ${WORK_DIR}/${name}.sh")
  set(session ${name})
  wait_for_screen("talvane>$")
endfunction()

# Types a line into shell `name` and waits until the screen ends with regex.
function(enter name line regex)
  tmux(send-keys -t ${name} "${line}" Enter)
  set(session ${name})
  wait_for_screen("${regex}")
endfunction()

function(exit_shell name)
  tmux(send-keys -t ${name} "exit" Enter)
  set(session ${name})
  wait_for_file(${WORK_DIR}/${name}.exit "shell ${name} did not end at exit")
  file(READ ${WORK_DIR}/${name}.exit status)
  string(STRIP "${status}" status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "shell ${name} exited with ${status}, expected 0")
  endif()
endfunction()

function(history_lines out)
  file(STRINGS ${history} lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Each shell's line is remembered before it runs: its reply on the screen
# means it is in the file.
start_shell(first)
enter(first "*IDN?" "TALVANE,SIMULATED TESTER,0,1\\.0\ntalvane>$")
start_shell(second)
enter(second ":CONF:CSYS GSM" "talvane> :CONF:CSYS GSM\ntalvane>$")
enter(second "*OPT?" "GSM,GPRS,EDGE\ntalvane>$")
enter(first "errors" "0,\"No error\"\ntalvane>$")

set(expected "_HiStOrY_V2_;*IDN?;:CONF:CSYS\\040GSM;*OPT?;errors")
history_lines(lines)
if(NOT lines STREQUAL expected)
  message(FATAL_ERROR "the history file of two shells: ${lines}\nexpected: ${expected}")
endif()

# A third shell's libedit reads the file: Up goes back through both shells' lines.
start_shell(third)
set(session third)
foreach(recalled "errors" "\\*OPT\\?" ":CONF:CSYS GSM" "\\*IDN\\?")
  tmux(send-keys -t third Up)
  wait_for_screen("talvane> ${recalled}$")
endforeach()
tmux(send-keys -t third C-c)
wait_for_screen("talvane> \\*IDN\\?\ntalvane>$")
exit_shell(third)

# Both at once: each shell is given its lines in one go, both together, and
# merges them into the file as fast as it reads them.
set(burst 100)
set(typed "")
set(first_keys "")
set(second_keys "")
foreach(n RANGE 1 ${burst})
  list(APPEND first_keys "*ESE ${n}" Enter)
  list(APPEND second_keys "*SRE ${n}" Enter)
  list(APPEND typed "*ESE\\040${n}" "*SRE\\040${n}")
endforeach()
# Two commands of one execute_process run at the same time.
execute_process(COMMAND ${TMUX} -S ${socket} send-keys -t first ${first_keys}
  COMMAND ${TMUX} -S ${socket} send-keys -t second ${second_keys} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "tmux send-keys: ${status}")
endif()
enter(first "timeout" "[0-9]+ ms\ntalvane>$")
enter(second "timeout" "[0-9]+ ms\ntalvane>$")
exit_shell(first)
exit_shell(second)

# A file given to --history that libedit does not read as a history is left as it is.
set(shared_history ${history})
set(history ${WORK_DIR}/notes.txt)
file(WRITE ${history} "station 3: the coupling loss is 0.5 dB\n")
start_shell(fourth)
set(told "talvane: the history file [^\n]*notes\\.txt: not a history file of libedit's; lines are not kept in it")
enter(fourth "*IDN?" "${told}\n.*TALVANE,SIMULATED TESTER,0,1\\.0\ntalvane>$")
exit_shell(fourth)
file(READ ${history} notes)
if(NOT notes STREQUAL "station 3: the coupling loss is 0.5 dB\n")
  message(FATAL_ERROR "the file that is not a history was written: ${notes}")
endif()
set(history ${shared_history})
tmux(kill-server)

history_lines(lines)
list(SUBLIST lines 0 5 head)
if(NOT head STREQUAL expected)
  message(FATAL_ERROR "the history file lost its first lines: ${lines}")
endif()
list(SUBLIST lines 5 -1 rest)
list(REMOVE_ITEM rest timeout)
list(SORT rest)
list(SORT typed)
if(NOT rest STREQUAL typed)
  message(FATAL_ERROR "lines entered at once by both shells, in the file: ${rest}\nexpected: ${typed}")
endif()
list(LENGTH lines count)
math(EXPR expected_count "5 + 2 * ${burst} + 2")
if(NOT count EQUAL expected_count)
  message(FATAL_ERROR "the history file holds ${count} lines, expected ${expected_count}: ${lines}")
endif()
