# Runs `talvane demo` in real time as a person does, on a terminal (tmux):
# each step's rows of the results table are on the screen as soon as the step
# ends, while the plan goes on.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> -P DemoTerminal.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(exit_file ${WORK_DIR}/exit)
set(socket ${WORK_DIR}/tmux.socket)
set(session demo)
include(${CMAKE_CURRENT_LIST_DIR}/TerminalScreen.cmake)

# The pane's command, with its exit status kept for the end; the script
# outlives a Ctrl-C to say it.
file(WRITE ${WORK_DIR}/run.sh "trap : INT\n'${PROGRAM}' demo\necho $? > '${exit_file}'\nsleep 60\n")
tmux(-f /dev/null new-session -d -s demo -x 120 -y 60 "sh ${WORK_DIR}/run.sh")

# The first step's rows, under the table's heading, while the plan (28 s in
# real time) is still far from its end.
wait_for_screen("tester: TALVANE,SIMULATED TESTER,0,1\\.0\n\nStep +Measurement +Value +Unit +Limit +Result\nConnect and identify +connect \\(GpibConnect\\) +done +pass\n +error queue drained +done +pass\n +identity \\(\\*IDN\\?\\) +done +pass\n")
if(EXISTS ${exit_file} OR tmux_output MATCHES "passed")
  message(FATAL_ERROR "the run was over before its first rows were seen:\n${tmux_output}")
endif()
tmux(kill-server)
