# zed_add_test(NAME SOURCES... LIBS libs... [DLL])
# One test program, run by ctest once for each instruction-set level a function may choose
# (NAME at the processor's own highest, NAME_plain, NAME_sse2 and NAME_ssse3 with ZED_SIMD set),
# so that every test holds each level's twins to the same expectations. On the Windows build
# ctest runs it under Wine through the cross-compiling emulator. A program that calls the DLL
# (DLL) is run for each way a host may call instead (zed_add_host_calls): the DLL chooses its
# level from the processor alone.
# The names of the entries are left in ${NAME}_TESTS.
function(zed_add_test name)
    cmake_parse_arguments(ARG "DLL" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zed_test_support zed_test_main zed_warnings)
    if(ARG_DLL)
        zed_add_host_calls(${name} ${name} --gtest_brief=1)
        set(${name}_TESTS ${${name}_TESTS} PARENT_SCOPE)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set(tests ${name})
    foreach(level plain sse2 ssse3)
        add_test(NAME ${name}_${level} COMMAND ${name} --gtest_brief=1)
        set_tests_properties(${name}_${level} PROPERTIES ENVIRONMENT ZED_SIMD=${level})
        list(APPEND tests ${name}_${level})
    endforeach()
    set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()

# zed_add_host_calls(NAME COMMAND...)
# A test whose stand-in host calls the DLL, as eight ctest entries: NAME with the stack aligned
# as compilers align it, NAME_stack4, _stack8 and _stack12 with it that many bytes under a
# 16-byte boundary at each call, and each of those with _thread, every call made from a new
# thread started by CreateThread. The names are left in ${NAME}_TESTS.
function(zed_add_host_calls name)
    set(tests "")
    foreach(below 0 4 8 12)
        foreach(thread 0 1)
            set(test ${name})
            if(NOT below EQUAL 0)
                string(APPEND test _stack${below})
            endif()
            if(thread)
                string(APPEND test _thread)
            endif()
            add_test(NAME ${test} COMMAND ${ARGN})
            set_tests_properties(${test} PROPERTIES ENVIRONMENT "ZED_STACK_MISALIGN=${below};ZED_CALL_THREAD=${thread}")
            list(APPEND tests ${test})
        endforeach()
    endforeach()
    set(${name}_TESTS ${tests} PARENT_SCOPE)
endfunction()
