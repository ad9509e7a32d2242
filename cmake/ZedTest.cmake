# zed_add_test(NAME SOURCES... LIBS libs...)
# One test program is one ctest entry; on the Windows build ctest runs it under Wine through the
# cross-compiling emulator.
function(zed_add_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zed_test_support GTest::gtest_main zed_warnings)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()
