# The trace driver's cost per call, traced against untraced (TraceBench.cpp).
target_sources(talvane_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/TraceBench.cpp)
target_compile_definitions(talvane_bench PRIVATE TALVANE_TRACE_DRIVER_PATH="$<TARGET_FILE:talvane_trace>"
  TALVANE_BENCH_TRACE_FILE="${CMAKE_CURRENT_BINARY_DIR}/bench.trace")
add_dependencies(talvane_bench talvane_trace)
