# GoogleTest, built from Debian's sources (package googletest), so that the
# same tests compile for every target, the cross-compiled one included.
set(STR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${STR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not at ${STR_GOOGLETEST_SOURCE}: "
                        "install the package googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${STR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GCC 12 sees a string copy in GoogleTest's own code as overlapping where it
# cannot; the warning is not ours to act on.
target_compile_options(gtest PRIVATE -Wno-restrict)
