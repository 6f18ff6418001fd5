# ctest entries for test programs that run in groups (one desktop, one host or one Wine
# session's turn per group), taken from the programs themselves so that no group goes unrun.

set(QUADRUNE_TEST_GROUPS_DIR ${CMAKE_CURRENT_LIST_DIR})

# quadrune_discover_test_groups(target PREFIX prefix BY SUITE|PARAM
#     [LABELS label...] [TIMEOUT seconds] [RUN_SERIAL] [GROUP_TIMEOUTS group seconds ...]
#     [GROUP_FIXTURES start fixture ...])
# Native programs: ctest lists `target`'s cases each time it reads the tests and adds one
# entry `<prefix>_<group>` per suite (BY SUITE, filter `Suite.*`) or per parameter of the
# parameterised suites (BY PARAM, filter `*/param`; a suite without parameters is a group
# of its own). GROUP_TIMEOUTS gives single groups a
# longer timeout, e.g. `GameOver 1200`. GROUP_FIXTURES gives the groups whose name starts
# with `start` the ctest fixture `fixture` (FIXTURES_REQUIRED), e.g. `debian13_ debian13`: a
# fixture that fails fails them too.
function(quadrune_discover_test_groups target)
    cmake_parse_arguments(ARG "RUN_SERIAL" "PREFIX;BY;TIMEOUT" "LABELS;GROUP_TIMEOUTS;GROUP_FIXTURES" ${ARGN})
    if(NOT ARG_BY MATCHES "^(SUITE|PARAM)$")
        message(FATAL_ERROR "quadrune_discover_test_groups(${target}): BY SUITE or BY PARAM")
    endif()
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(QUADRUNE_GROUPS_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QUADRUNE_GROUPS_PREFIX [==[${ARG_PREFIX}]==])
set(QUADRUNE_GROUPS_BY [==[${ARG_BY}]==])
set(QUADRUNE_GROUPS_LABELS [==[${ARG_LABELS}]==])
set(QUADRUNE_GROUPS_TIMEOUT [==[${ARG_TIMEOUT}]==])
set(QUADRUNE_GROUPS_RUN_SERIAL [==[${ARG_RUN_SERIAL}]==])
set(QUADRUNE_GROUPS_TIMEOUTS [==[${ARG_GROUP_TIMEOUTS}]==])
set(QUADRUNE_GROUPS_FIXTURES [==[${ARG_GROUP_FIXTURES}]==])
include([==[${QUADRUNE_TEST_GROUPS_DIR}/add_test_groups.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# quadrune_test_groups(target PREFIX prefix GROUPS suite... [LABELS label...] [TIMEOUT seconds])
# Windows programs, which only run inside the Wine session and so cannot be listed when ctest
# reads the tests: one entry per suite named here, and a check entry `<prefix>_groups` that
# lists the program's suites under Wine and fails naming each one no entry runs.
function(quadrune_test_groups target)
    cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "GROUPS;LABELS" ${ARGN})
    foreach(group ${ARG_GROUPS})
        add_test(NAME ${ARG_PREFIX}_${group} COMMAND ${target} --gtest_filter=${group}.*)
        quadrune_wine_test(${ARG_PREFIX}_${group} DESKTOP)
        set_tests_properties(${ARG_PREFIX}_${group} PROPERTIES LABELS "${ARG_LABELS}")
        if(ARG_TIMEOUT)
            set_tests_properties(${ARG_PREFIX}_${group} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
        endif()
    endforeach()
    quadrune_check_test_groups(${target} ${ARG_PREFIX})
endfunction()

# The check entry `<prefix>_groups`: every case of `target` is run by some ctest entry. It
# reads the entries ctest holds (ctest --show-only) and the program's own list of cases.
function(quadrune_check_test_groups target prefix)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(lister $<TARGET_FILE:${target}>)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(lister ${CMAKE_CROSSCOMPILING_EMULATOR} ${lister})
    endif()
    add_test(NAME ${prefix}_groups
        COMMAND ${Python3_EXECUTABLE} ${QUADRUNE_TEST_GROUPS_DIR}/check_test_groups.py
                --ctest ${CMAKE_CTEST_COMMAND} --build-dir ${CMAKE_BINARY_DIR}
                --program $<TARGET_FILE_NAME:${target}> --prefix ${prefix} -- ${lister})
    set_tests_properties(${prefix}_groups PROPERTIES LABELS "groups" TIMEOUT 120)
    if(CMAKE_CROSSCOMPILING)
        quadrune_wine_test(${prefix}_groups)
    endif()
endfunction()
