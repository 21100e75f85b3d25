# How tests are declared. Every test folder's CMakeLists.txt calls veltrane_add_test:
#
#   veltrane_add_test(NAME test_x SOURCES a_test.cpp ... LIBS layer ...
#                     [SERIAL]        touches the system's fixed names, the registry, %TEMP%
#                                     or files beside the executables: runs apart from
#                                     every other SERIAL test
#                     [ALONE]         needs the Wine prefix to itself: runs with no other
#                                     test beside it (implies SERIAL)
#                     [THREADS]       also built and run under ThreadSanitizer
#                     [DISPLAY]       needs a display (Windows build, run under Xvfb)
#                     [WINDOWS_ONLY] [NATIVE_ONLY])
#
# LIBS names what the test links: the layer it tests (veltrane_base, veltrane_platform,
# veltrane_devices, veltrane_engine, veltrane_main) and any fixture library
# (veltrane_fixtures). Every test also links veltrane_test_support and GoogleTest.
#
# Windows test executables run under Wine; their tests are discovered when ctest
# runs, not at build time, because a cold Wine start can outlast the build's limit.
# ctest needs the environment of tools/test-env.sh (Wine prefix, sanitizer options).
#
# veltrane_add_helper(NAME peer SOURCES peer.cpp LIBS layer ...) builds a plain
# executable that a test starts as a second process; it lands in bin/ beside the tests.

include(GoogleTest)


function(veltrane_add_test)
  cmake_parse_arguments(T "SERIAL;ALONE;THREADS;DISPLAY;WINDOWS_ONLY;NATIVE_ONLY" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LIBS)
    message(FATAL_ERROR "${T_NAME}: name the layer it tests in LIBS")
  endif()
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(T_NATIVE_ONLY AND WIN32)
    return()
  endif()
  if(T_DISPLAY AND NOT WIN32)
    return()
  endif()
  # The ThreadSanitizer build holds only the threaded tests.
  if(VELTRANE_SANITIZE STREQUAL "thread" AND NOT T_THREADS)
    return()
  endif()

  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} veltrane_test_support GTest::gmock GTest::gtest_main)

  if((T_THREADS AND T_DISPLAY) OR (T_ALONE AND (T_THREADS OR T_DISPLAY)))
    message(FATAL_ERROR "${T_NAME}: THREADS, DISPLAY and ALONE exclude one another")
  endif()
  # One label at most: the Wine run takes the "alone" tests by themselves, before it
  # holds the desktop open for the rest, and the "display" tests in its Xvfb phase; the
  # ThreadSanitizer build runs the "threads" tests.
  set(props "")
  if(T_THREADS)
    list(APPEND props LABELS threads)
  elseif(T_DISPLAY)
    list(APPEND props LABELS display)
  elseif(T_ALONE)
    list(APPEND props LABELS alone)
  endif()
  if(T_SERIAL OR T_ALONE)
    list(APPEND props RESOURCE_LOCK system_names)
  endif()
  if(T_ALONE)
    list(APPEND props RUN_SERIAL TRUE)
  endif()

  set(discover_args "")
  if(WIN32)
    list(APPEND discover_args DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${T_NAME} ${discover_args}
    WORKING_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    PROPERTIES ${props})
endfunction()

function(veltrane_add_helper)
  cmake_parse_arguments(H "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT H_LIBS)
    message(FATAL_ERROR "${H_NAME}: name the layer it uses in LIBS")
  endif()
  if(VELTRANE_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_executable(${H_NAME} ${H_SOURCES})
  target_link_libraries(${H_NAME} PRIVATE ${H_LIBS})
endfunction()
