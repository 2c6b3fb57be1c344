include(GoogleTest)

# Adds a GoogleTest program and lets CTest find its tests.
#   tarvik_add_gtest(name SOURCES a.cpp b.cpp LIBRARIES lib... [APPLICATION] [E2E])
# APPLICATION: the tests need the Qt application (widgets, timers, the serial
# port's event loop): they get the test main that brings it up and run on the
# offscreen platform.
# E2E: the tests run the real programs against the simulated dialer in real
# time; they carry the label e2e, so that `ctest -LE e2e` leaves them out.
function(tarvik_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "APPLICATION;E2E" "" "SOURCES;LIBRARIES")
  set(properties)
  if(arg_E2E)
    list(APPEND properties LABELS e2e)
  endif()
  if(arg_APPLICATION)
    qt_add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} qt_gtest_main Qt6::Test)
    list(APPEND properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  else()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  endif()
  if(properties)
    gtest_discover_tests(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name})
  endif()
endfunction()
