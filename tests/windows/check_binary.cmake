# Checks what Windows sees of the program before it runs: a 32-bit x86
# console program, with no link time stamp, that needs no DLL but the
# system's own.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE headers)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()

foreach(expected "file format pei-i386" "(PE32)" "(Windows CUI)"
                 "Time/Date\t\tThu Jan  1 00:00:00 1970")
    string(FIND "${headers}" "${expected}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${PROGRAM}'s headers lack \"${expected}\":\n${headers}")
    endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports STREQUAL "DLL Name: KERNEL32.dll;DLL Name: msvcrt.dll")
    message(FATAL_ERROR "${PROGRAM} imports ${imports}, not only KERNEL32.dll and msvcrt.dll")
endif()
