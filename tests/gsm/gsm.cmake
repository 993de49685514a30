# GSMWT4400 (src/gsm): set-up, call control, receiver and transmitter on
# transcripts in virtual time, how long each member can hold its caller,
# status pacing over every scenario of the simulated tester, and every public
# operation that reaches the bus under every bus fault (CI shows the fault
# sweep's summary line).
talvane_add_test(NAME gsm_config_test SOURCES gsm/GsmConfigTest.cpp)
talvane_add_test(NAME gsm_call_control_test SOURCES gsm/GsmCallControlTest.cpp)
talvane_add_test(NAME gsm_receiver_test SOURCES gsm/GsmReceiverTest.cpp)
talvane_add_test(NAME gsm_blocking_test SOURCES gsm/GsmBlockingTest.cpp)
talvane_add_test(NAME gsm_tx_test STATIC SOURCES gsm/GsmTxTest.cpp gsm/GsmTxFetchTest.cpp gsm/GsmTxModulationTest.cpp
  gsm/GsmTxPowerTest.cpp gsm/GsmTxRunsTest.cpp gsm/GsmTxBlockingTest.cpp)
# Status pacing over every scenario of the simulated tester.
talvane_add_test(NAME status_pacing_test SOURCES gsm/StatusPacingTest.cpp gsm/MemberPlan.cpp LINK talvane_simtester)
# The wait hook: every sleep named by its member and wait, under pacing too.
talvane_add_test(NAME wait_hook_test SOURCES gsm/WaitHookTest.cpp gsm/MemberPlan.cpp LINK talvane_simtester)
# Every public operation that reaches the bus under every bus fault; CI shows
# its summary line.
talvane_add_test(NAME fault_sweep_test SOURCES gsm/FaultSweepTest.cpp LINK talvane_simtester)
