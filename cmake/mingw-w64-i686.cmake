# Cross-compiling for 32-bit x86 Windows with Debian's mingw-w64, the tests
# run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The win32 thread model: its libstdc++ and libgcc need nothing beyond the
# system's own DLLs, where the posix model brings winpthread in, as a DLL or
# linked into every program. Nothing here starts a thread.
set(mingw_triplet i686-w64-mingw32)
set(CMAKE_C_COMPILER /usr/bin/${mingw_triplet}-gcc-win32)
set(CMAKE_CXX_COMPILER /usr/bin/${mingw_triplet}-g++-win32)
set(CMAKE_RC_COMPILER /usr/bin/${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test command runs through Wine, in a prefix of the build's own, so
# that no test touches the user's ~/.wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run
                                  --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
