# The areas of the tests, each in its folder with its own list. A new test goes
# into the list of the area whose code it tests (README.md names them); a new
# area gets a folder, a list <area>/<area>.cmake and a line here. The order
# matters only where a list uses what an earlier one found or built
# (profile/'s Chromium for results/).

# The library (src/): its layers, then the C API over them.
include(${CMAKE_CURRENT_SOURCE_DIR}/platform/platform.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/gpib/gpib.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/exchange/exchange.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/gsm/gsm.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/tool/tool.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/edge/edge.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/frame/frame.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/capi/capi.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/consumer/consumer.cmake)

# The simulation, the driver faces and the hosts over them.
include(${CMAKE_CURRENT_SOURCE_DIR}/sim/sim.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/faces/faces.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/host/host.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/trace/trace.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/net/net.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/serial/serial.cmake)

# The talvane program and the line.
include(${CMAKE_CURRENT_SOURCE_DIR}/cli/cli.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/demo/demo.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/shell/shell.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/serve/serve.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/profile/profile.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/line/line.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/results/results.cmake)

# The README's tour, run as a newcomer runs it.
include(${CMAKE_CURRENT_SOURCE_DIR}/readme/readme.cmake)

# The whole tree: which folder may use which.
include(${CMAKE_CURRENT_SOURCE_DIR}/layers/layers.cmake)

# The Windows target only (under wine).
if(WIN32)
  include(${CMAKE_CURRENT_SOURCE_DIR}/windows/windows.cmake)
endif()
