# zed_add_test(NAME SOURCES... LIBS libs... [DLL])
# One test program is two ctest entries (fast paths on, and plain loops only); on the Windows build
# ctest runs it under Wine through the cross-compiling emulator. A program that calls the DLL
# (DLL) runs once more for each way a host may call: the stack 0, 4, 8 or 12 bytes under a
# 16-byte boundary, from this thread or from threads of the system's own.
# The names of the entries are left in ${NAME}_TESTS.
function(zed_add_test name)
    cmake_parse_arguments(ARG "DLL" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zed_test_support zed_test_main zed_warnings)
    set(tests "")
    foreach(loops "" _plain)
        if(ARG_DLL)
            zed_add_host_calls(${name}${loops} ${name} --gtest_brief=1)
            list(APPEND tests ${${name}${loops}_TESTS})
        else()
            add_test(NAME ${name}${loops} COMMAND ${name} --gtest_brief=1)
            list(APPEND tests ${name}${loops})
        endif()
    endforeach()
    # The same tests once more on the plain loops that every fast path is held to.
    foreach(test IN LISTS tests)
        if(test MATCHES "_plain$")
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ZED_PLAIN_LOOPS=1)
        endif()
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
