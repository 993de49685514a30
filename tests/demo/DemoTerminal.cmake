# Runs `talvane demo` in real time as a person does, on a terminal (tmux):
# each step's rows of the results table are on the screen as soon as the step
# ends, while the plan goes on; Ctrl-C or SIGTERM stops it with what was
# measured printed and in its --json record, marked stopped.
#
#   cmake -DPROGRAM=<talvane> -DWORK_DIR=<dir> -P DemoTerminal.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(socket ${WORK_DIR}/tmux.socket)
include(${CMAKE_CURRENT_LIST_DIR}/../support/TerminalScreen.cmake)

# The demo in a pane of its own, stopped once its first step's rows are on
# the screen: by Ctrl-C typed, or by a SIGTERM sent to it. The pane's script
# keeps the demo's exit status for the end and outlives a Ctrl-C to say it.
function(demo_stopped_by way)
  set(exit_file ${WORK_DIR}/${way}.exit)
  set(json_file ${WORK_DIR}/${way}.json)
  set(pid_file ${WORK_DIR}/${way}.pid)
  set(session ${way})
  set(demo "'${PROGRAM}' demo --json '${json_file}'")
  if(way STREQUAL "ctrl-c")
    file(WRITE ${WORK_DIR}/${way}.sh "trap : INT\n${demo}\necho $? > '${exit_file}'\nsleep 60\n")
  else()
    file(WRITE ${WORK_DIR}/${way}.sh "${demo} &\necho $! > '${pid_file}'\nwait $!\necho $? > '${exit_file}'\nsleep 60\n")
  endif()
  tmux(-f /dev/null new-session -d -s ${session} -x 120 -y 60 "sh ${WORK_DIR}/${way}.sh")

  # The first step's rows, under the table's heading, while the plan (28 s in
  # real time) is still far from its end.
  wait_for_screen("tester: TALVANE,SIMULATED TESTER,0,1\\.0\n\nStep +Measurement +Value +Unit +Limit +Result\nConnect and identify +connect \\(GpibConnect\\) +done +pass\n +error queue drained +done +pass\n +identity \\(\\*IDN\\?\\) +done +pass\n")
  if(EXISTS ${exit_file} OR tmux_output MATCHES "passed")
    message(FATAL_ERROR "the run was over before its first rows were seen:\n${tmux_output}")
  endif()

  # Stopped: the bus call in progress ends, the rows measured so far stay,
  # a summary says so, and the status is the one of a run not done.
  if(way STREQUAL "ctrl-c")
    tmux(send-keys -t ${session} C-c)
  else()
    file(READ ${pid_file} pid)
    string(STRIP "${pid}" pid)
    execute_process(COMMAND kill -TERM ${pid} RESULT_VARIABLE killed)
    if(NOT killed EQUAL 0)
      message(FATAL_ERROR "kill -TERM ${pid} failed")
    endif()
  endif()
  wait_for_file(${exit_file} "talvane demo did not stop at ${way}")
  set(summary "\n\nSTOPPED \\(Ctrl-C or SIGTERM\\): [0-9]+ of ([0-9]+) checks and measurements made passed; the rest of the plan was not run$")
  wait_for_screen("${summary}")
  string(REGEX MATCH "${summary}" matched "${tmux_output}")
  set(shown ${CMAKE_MATCH_1})
  file(READ ${exit_file} status)
  string(STRIP "${status}" status)
  if(NOT status STREQUAL "2")
    message(FATAL_ERROR "talvane demo stopped by ${way} exited with ${status}, expected 2")
  endif()

  # The record holds what was measured, from the first check on, marked
  # stopped, and lists the rest of the plan as not run, as the record of a
  # failed run does: the same 57 entries.
  file(READ ${json_file} text)
  string(JSON verdict GET "${text}" result)
  string(JSON count LENGTH "${text}" results)
  string(JSON first GET "${text}" results 0 name)
  set(not_run 0)
  set(made_not_run 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON why GET "${text}" results ${i} error)
    if(why STREQUAL "not run")
      if(i LESS shown)
        math(EXPR made_not_run "${made_not_run} + 1")
      endif()
      math(EXPR not_run "${not_run} + 1")
    endif()
  endforeach()
  math(EXPR unmade "57 - ${shown}")
  if(NOT verdict STREQUAL "stopped" OR NOT first STREQUAL "connect" OR NOT count EQUAL 57 OR NOT shown LESS 57
     OR NOT not_run EQUAL unmade OR NOT made_not_run EQUAL 0)
    message(FATAL_ERROR "the record of the run stopped by ${way} (${count} results, ${not_run} not run, first ${first}, "
      "verdict ${verdict}, ${shown} made on the screen):\n${text}")
  endif()
  tmux(kill-session -t ${session})
endfunction()

tmux(-f /dev/null new-session -d -s keep "sleep 120")  # the server outlives each demo's session
demo_stopped_by(ctrl-c)
demo_stopped_by(sigterm)
tmux(kill-server)
