# Builds the program again from a copy of the sources, in another place, and
# checks that it comes out byte for byte the same: neither a path nor a time
# reaches the binary.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/source)
foreach(item CMakeLists.txt str.cpp rt cmake tests)
    file(COPY ${SOURCE}/${item} DESTINATION ${WORK}/source)
endforeach()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -DSTR_TESTS=OFF
            -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_TOOLCHAIN_FILE=${WORK}/source/cmake/${TOOLCHAIN}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target str
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${WORK}/build/str.exe
                RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "${EXPECTED} and its rebuild in ${WORK}/build differ")
endif()
file(REMOVE_RECURSE ${WORK})
