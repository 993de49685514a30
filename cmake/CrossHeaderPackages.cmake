# Cross builds: the build machine's header-only packages (CLI11, nlohmann_json)
# serve the Windows target as they are. Their own package files would put the
# build machine's /usr/include, with its C library headers, on the target's
# include path, so each package gets a package file of its own here, over a
# folder that holds its headers alone. find_package then finds these first.

set(TALVANE_CROSS_PACKAGES
  # package        headers folder         imported target
  "CLI11,CLI,CLI11::CLI11"
  "nlohmann_json,nlohmann,nlohmann_json::nlohmann_json")

foreach(entry IN LISTS TALVANE_CROSS_PACKAGES)
  string(REPLACE "," ";" entry "${entry}")
  list(GET entry 0 package)
  list(GET entry 1 headers)
  list(GET entry 2 target)
  set(source /usr/include/${headers})
  if(NOT IS_DIRECTORY ${source})
    continue()  # not installed: the package's own find_package reports it
  endif()
  set(root ${CMAKE_BINARY_DIR}/cross-packages/${package})
  file(COPY ${source} DESTINATION ${root}/include)
  file(WRITE ${root}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${root}/include\")\n"
    "endif()\n")
  set(${package}_DIR ${root} CACHE PATH "Package file of ${package} for the cross build" FORCE)
endforeach()
