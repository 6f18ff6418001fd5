# Shared helpers for Quadrune's targets: warnings, Win32 definitions and tests.

# Warnings are set per target so that third-party code (GoogleTest) keeps its own.
function(quadrune_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
endfunction()

# <windows.h> settings for Win32 files, kept out of the sources.
function(quadrune_win32_definitions target)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endfunction()

# GoogleTest: Debian's packaged build natively, its sources for the Windows build.
macro(quadrune_find_gtest)
    if(NOT TARGET GTest::gtest_main)
        if(CMAKE_CROSSCOMPILING)
            set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
            set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
            set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
            add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
            # Debian's googletest names its targets GTest:: itself; older ones did not.
            if(NOT TARGET GTest::gtest_main)
                add_library(GTest::gtest ALIAS gtest)
                add_library(GTest::gtest_main ALIAS gtest_main)
            endif()
        else()
            find_package(GTest REQUIRED)
        endif()
    endif()
endmacro()

# One ctest test per test program. Windows programs run under Wine through the
# crosscompiling emulator and need the Wine session fixture.
function(quadrune_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    quadrune_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(CMAKE_CROSSCOMPILING)
        # Portable unit tests never touch the desktop; every other Windows test may.
        if("unit" IN_LIST ARG_LABELS)
            quadrune_wine_test(${name})
        else()
            quadrune_wine_test(${name} DESKTOP)
        endif()
    endif()
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# Marks a test as one that runs inside the shared Wine session. DESKTOP: the test shows
# windows, boxes or tray icons, injects input or reads the screen; the session has one
# desktop and one tray, so such tests take the wine_desktop lock and run one at a time.
function(quadrune_wine_test name)
    cmake_parse_arguments(ARG "DESKTOP" "" "" ${ARGN})
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED wine_session
        ENVIRONMENT_MODIFICATION "QUADRUNE_WINE_DIR=set:${CMAKE_BINARY_DIR}/wine")
    if(ARG_DESKTOP)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_desktop)
    endif()
endfunction()
