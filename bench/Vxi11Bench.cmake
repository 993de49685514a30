# VXI-11 clients sharing the server, each query locked (Vxi11Bench.cpp).
target_sources(talvane_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Vxi11Bench.cpp)
target_link_libraries(talvane_bench PRIVATE talvane_vxi11 talvane_net)
