# Builds TARGET in BUILD_DIR and fails unless the outcome is COMPILES; a
# refused include must fail because HEADER is not found (GCC's and Clang's
# words for it), not for any other error.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header_pattern "${HEADER}")
if(COMPILES AND failed)
  message(FATAL_ERROR "${TARGET} should compile:\n${output}")
elseif(NOT COMPILES AND NOT failed)
  message(FATAL_ERROR "${TARGET} compiled, but its include should be refused")
elseif(NOT COMPILES AND NOT output MATCHES
       "(${header_pattern}: No such file or directory|'${header_pattern}' file not found)")
  message(FATAL_ERROR "${TARGET} failed, but not for want of ${HEADER}:\n${output}")
endif()
