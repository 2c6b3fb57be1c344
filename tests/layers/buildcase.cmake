# Builds TARGET in BUILD_DIR and fails unless the outcome is COMPILES.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(COMPILES AND failed)
  message(FATAL_ERROR "${TARGET} should compile:\n${output}")
elseif(NOT COMPILES AND NOT failed)
  message(FATAL_ERROR "${TARGET} compiled, but its include should be refused")
endif()
