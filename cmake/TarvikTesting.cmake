include(GoogleTest)

# Adds a GoogleTest program and lets CTest find its tests.
#   tarvik_add_gtest(name SOURCES a.cpp b.cpp LIBRARIES lib... [APPLICATION])
# APPLICATION: the tests need the Qt application (widgets, timers, the serial
# port's event loop): they get the test main that brings it up and run on the
# offscreen platform.
function(tarvik_add_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "APPLICATION" "" "SOURCES;LIBRARIES")
  if(arg_APPLICATION)
    qt_add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} qt_gtest_main Qt6::Test)
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  else()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    gtest_discover_tests(${name})
  endif()
endfunction()
