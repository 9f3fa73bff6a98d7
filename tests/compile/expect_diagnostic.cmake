# Compiles SOURCE with CASE defined and checks the outcome: success where
# DIAGNOSTIC is empty, otherwise failure with DIAGNOSTIC in the compiler's
# messages.
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE} -DMISUSE_${CASE} ${SOURCE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

if(DIAGNOSTIC STREQUAL "")
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${CASE} should compile, but:\n${output}")
    endif()
elseif(status EQUAL 0)
    message(FATAL_ERROR "${CASE} compiled, but should fail with: ${DIAGNOSTIC}")
else()
    string(FIND "${output}" "${DIAGNOSTIC}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${CASE} failed, but not with \"${DIAGNOSTIC}\":\n${output}")
    endif()
endif()
