# Runs `talvane shell --sim` as a person does, on a terminal: tmux gives it
# one, send-keys types, capture-pane reads the screen. Ctrl-C cancels the line
# being typed and the shell goes on; each line is in the history file as soon
# as it is entered, "exit" is not; Tab completes a tester header.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> -P ShellTerminal.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(history ${WORK_DIR}/history)
set(exit_file ${WORK_DIR}/exit)
set(socket ${WORK_DIR}/tmux.socket)
set(session shell)
include(${CMAKE_CURRENT_LIST_DIR}/../support/TerminalScreen.cmake)

function(history_lines out)
  file(STRINGS ${history} lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The pane's command, with its exit status kept for the end. Ctrl-C reaches
# the whole foreground group: the script catches it (a caught signal is the
# default again in the program it starts) so as to outlive it and say the status.
file(WRITE ${WORK_DIR}/run.sh "trap : INT\n'${PROGRAM}' shell --sim --history '${history}'\necho $? > '${exit_file}'\nsleep 60\n")
tmux(-f /dev/null new-session -d -s shell -x 100 -y 30 "sh ${WORK_DIR}/run.sh")
wait_for_screen("talvane>$")
tmux(send-keys -t shell "*IDN?" Enter)
wait_for_screen("TALVANE,SIMULATED TESTER,0,1\\.0\ntalvane>$")

# Ctrl-C: the half-typed line is dropped, a fresh prompt, the shell goes on.
tmux(send-keys -t shell ":SYST:ERR")
wait_for_screen("talvane> :SYST:ERR$")
tmux(send-keys -t shell C-c)
wait_for_screen("talvane> :SYST:ERR\ntalvane>$")
tmux(send-keys -t shell "*OPT?" Enter)
wait_for_screen("GSM,GPRS,EDGE\ntalvane>$")
# Tab completes the tester's header.
tmux(send-keys -t shell ":CONF:CS" Tab)
wait_for_screen("talvane> :CONF:CSYS$")
tmux(send-keys -t shell "GSM" Enter "errors" Enter)
wait_for_screen("0,\"No error\"\ntalvane>$")

# The history holds each line entered so far, while the shell still runs.
history_lines(lines)
if(NOT lines STREQUAL "_HiStOrY_V2_;*IDN?;*OPT?;:CONF:CSYS\\040GSM;errors")
  message(FATAL_ERROR "the history file during the session: ${lines}")
endif()

tmux(send-keys -t shell "exit" Enter)
wait_for_file(${exit_file} "the shell did not end at exit")
file(READ ${exit_file} status)
tmux(kill-server)
string(STRIP "${status}" status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "talvane shell exited with ${status}, expected 0")
endif()
history_lines(lines)
if(NOT lines STREQUAL "_HiStOrY_V2_;*IDN?;*OPT?;:CONF:CSYS\\040GSM;errors")
  message(FATAL_ERROR "the history file after exit: ${lines}")
endif()
