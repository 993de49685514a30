# CTalvaneTool (src/tool): the object as a host sees it, GSM and EGPRS
# calibration.
talvane_add_test(NAME tool_object_test SOURCES tool/ToolObjectTest.cpp)
talvane_add_test(NAME tool_gsm_test SOURCES tool/ToolGsmTest.cpp)
talvane_add_test(NAME tool_egprs_test SOURCES tool/ToolEgprsTest.cpp)
