# The warnings every target of ours compiles with, as errors.
if(NOT TARGET str_warnings)
    add_library(str_warnings INTERFACE)
    target_compile_options(str_warnings INTERFACE -Wall -Wextra -Wpedantic -Wconversion
                                                  -Wsign-conversion -Wshadow -Werror)
endif()
