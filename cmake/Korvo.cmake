# Helpers that keep every folder's build the same: one library per source folder, named
# after the folder, and one test program per test folder, run as a few shards.

# korvo_folder_sources(<variable> <folder> [parts ...]): the .cpp files of the folder and of
# each of the named subfolders (never deeper: second programs of tests live in folders below).
function(korvo_folder_sources variable folder)
    set(patterns ${folder}/*.cpp)
    foreach(part IN LISTS ARGN)
        list(APPEND patterns ${folder}/${part}/*.cpp)
    endforeach()
    file(GLOB found CONFIGURE_DEPENDS ${patterns})
    set(${variable} ${found} PARENT_SCOPE)
endfunction()

# korvo_library(<target> <SHARED|STATIC|MODULE> <folder> [PARTS ...] [DEPS ...] [QT])
# PARTS: subfolders of the folder whose sources belong to the same library (a library that
# carries more than one kind of thing keeps each kind in a folder of its own); the library
# records them (KORVO_PARTS) for its test program, whose test folder has the same parts.
function(korvo_library target kind folder)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME" "DEPS;PARTS" ${ARGN})
    korvo_folder_sources(sources ${CMAKE_SOURCE_DIR}/${folder} ${ARG_PARTS})
    add_library(${target} ${kind} ${sources})
    set_target_properties(${target} PROPERTIES KORVO_PARTS "${ARG_PARTS}")
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    if(target MATCHES "^(korvo|korvorep|korvolib)_")
        korvo_standard_headers(${target})
    endif()
endfunction()

# korvo_standard_headers(<target>): the standard headers nearly every source of the program's
# libraries reads, precompiled. Only these: with the platform's own headers as well, every
# compile mapped a header image too large for what it saved, while this light set cut a quarter
# of the sanitizer build's compile time (docs/decisions.md).
function(korvo_standard_headers target)
    target_precompile_headers(${target} PRIVATE <algorithm> <functional> <map> <memory> <mutex> <set> <string>
        <vector>)
endfunction()

# korvo_test_shards(<name> <program> <shards> [ENV ...] [ARGS ...])
# Runs a test program as a few processes, each a shard of its tests in a shuffled order (the
# seed is printed at the top of a shard's output; --gtest_random_seed replays it). Every test
# program must pass run whole, in any order. The leak check takes the suppressions of
# tests/lsan.supp also when CTest runs without the test command's environment.
function(korvo_test_shards name program shards)
    cmake_parse_arguments(ARG "" "" "ENV;ARGS" ${ARGN})
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        set(test_name ${name}-shard-${index}-of-${shards})
        add_test(NAME ${test_name} COMMAND ${program} --gtest_shuffle ${ARG_ARGS})
        set_tests_properties(${test_name} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;${ARG_ENV}"
            TIMEOUT 900)
    endforeach()
endfunction()

# korvo_test(<target> <folder under tests/> [SHARDS n] [PARTS ...] DEPS ...)
# One test program per test folder (with the subfolders PARTS names, as korvo_library), run as
# SHARDS processes (2 unless told).
function(korvo_test target folder)
    cmake_parse_arguments(ARG "" "SHARDS" "DEPS;ENV;PARTS" ${ARGN})
    korvo_folder_sources(sources ${CMAKE_SOURCE_DIR}/tests/${folder} ${ARG_PARTS})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE korvo_testmain ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    # The test framework's header is the heaviest one every test file reads.
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <functional> <memory> <string> <vector>)
    korvo_test_paths(${target} KORVO_TEST_DATA_DIR ${CMAKE_SOURCE_DIR}/tests/${folder})
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 2)
    endif()
    korvo_test_shards(${target} ${target} ${ARG_SHARDS} ENV ${ARG_ENV})
endfunction()

# korvo_test_paths(<target> [<NAME> <path or $<TARGET_FILE:x>>]...)
# Gives a test program the places its tests read, as macros that stand for a path
# (KORVO_SOURCE_DIR and KORVO_BIN_DIR always, and each NAME), through a header the build writes
# for the program and includes ahead of every file. The header names each place relative to
# the source tree or the build folder and the test main supplies the two roots, so a test file
# compiles to the same object in every checkout of the tree and the compiler cache serves one
# checkout's objects to another (an absolute path in a definition would defeat it).
function(korvo_test_paths target)
    get_target_property(entries ${target} KORVO_TEST_PATHS)
    if(NOT entries)
        set(entries "KORVO_SOURCE_DIR|Source|" "KORVO_BIN_DIR|Build|bin")
        target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/tests/paths/${target})
        target_precompile_headers(${target} PRIVATE <KorvoTestPaths.h>)
        # Written once every folder has added its places.
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL korvo_write_test_paths [[${target}]])")
    endif()
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs name value)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${value}" NORMALIZE in_build)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${value}" NORMALIZE in_source)
        if(value MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
            list(APPEND entries "${name}|Build|bin/$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>")
        elseif(in_build)
            file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${value})
            list(APPEND entries "${name}|Build|${relative}")
        elseif(in_source)
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${value})
            list(APPEND entries "${name}|Source|${relative}")
        else()
            message(FATAL_ERROR "${target}: ${name} (${value}) lies neither in the tree nor in the build")
        endif()
    endwhile()
    set_target_properties(${target} PROPERTIES KORVO_TEST_PATHS "${entries}")
endfunction()

function(korvo_write_test_paths target)
    get_target_property(entries ${target} KORVO_TEST_PATHS)
    set(content "// Written by the build: the places the tests of ${target} read.\n#pragma once\n")
    string(APPEND content "#include <tests/support/TestPaths.h>\n")
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 root)
        list(LENGTH parts count)
        set(relative "")
        if(count GREATER 2)
            list(GET parts 2 relative)
        endif()
        string(APPEND content "#define ${name} (::korvo::test::${root}Path(\"${relative}\"))\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/paths/${target}/KorvoTestPaths.h CONTENT "${content}")
endfunction()
