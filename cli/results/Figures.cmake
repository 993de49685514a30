# The line's figures as subcommands of `talvane results`, and the line's page.
add_library(talvane_line_figures STATIC ${CMAKE_CURRENT_LIST_DIR}/FigureCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinePage.cpp ${CMAKE_CURRENT_LIST_DIR}/IsoTime.cpp)
target_include_directories(talvane_line_figures PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(talvane_line_figures PUBLIC talvane_results_figures talvane_cli_words talvane_profile
  talvane_common CLI11::CLI11 PRIVATE talvane_warnings)
