# zed_add_test(NAME SOURCES... LIBS libs...)
# One test program is two ctest entries (fast paths on, and plain loops only); on the Windows build ctest runs it under Wine through the
# cross-compiling emulator.
function(zed_add_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zed_test_support zed_test_main zed_warnings)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    # The same tests once more on the plain loops that every fast path is held to.
    add_test(NAME ${name}_plain COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_plain PROPERTIES ENVIRONMENT ZED_PLAIN_LOOPS=1)
endfunction()
