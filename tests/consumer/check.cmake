# Installs the build tree into a fresh prefix, then builds and runs the
# consumer project against it through find_package, and compiles it once more
# with the flags that talvane.pc gives.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P check.cmake

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(item include/talvane/TalvaneDLL.h lib/cmake/Talvane/TalvaneConfig.cmake lib/pkgconfig/talvane.pc)
  if(NOT EXISTS ${prefix}/${item})
    message(FATAL_ERROR "not installed: ${item}")
  endif()
endforeach()

# Hosts bind to the major version; the file keeps the full one.
if(NOT WIN32)
  file(GLOB files RELATIVE ${prefix}/lib ${prefix}/lib/libTalvaneDLL.so*)
  list(SORT files)
  if(NOT files STREQUAL "libTalvaneDLL.so;libTalvaneDLL.so.1;libTalvaneDLL.so.1.0.0.1")
    message(FATAL_ERROR "installed: ${files}")
  endif()
  find_program(OBJDUMP objdump REQUIRED)
  execute_process(COMMAND ${OBJDUMP} -p ${prefix}/lib/libTalvaneDLL.so.1.0.0.1 OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "SONAME +libTalvaneDLL\\.so\\.1\n")
    message(FATAL_ERROR "the library's soname is not libTalvaneDLL.so.1:\n${dynamic}")
  endif()
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs talvane
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know talvane")
  endif()
  # Plain paths, as a build log shows them.
  if(NOT flags STREQUAL "-I${prefix}/include -L${prefix}/lib -lTalvaneDLL")
    message(FATAL_ERROR "pkg-config gives: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(c++ -std=c++17 ${SOURCE_DIR}/main.cpp ${flags} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/consumer-pc)
  run(${WORK_DIR}/consumer-pc)
endif()
