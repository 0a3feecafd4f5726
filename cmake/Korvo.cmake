# Helpers that keep every folder's build the same: one library per source folder, named
# after the folder, and one test program per test folder.

# korvo_library(<target> <SHARED|STATIC|MODULE> <folder> [DEPS ...] [QT])
function(korvo_library target kind folder)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
    if(ARG_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
endfunction()

# korvo_test(<target> <folder under tests/> DEPS ...)
# Each test case runs as its own process, so tests stay isolated and run in parallel.
function(korvo_test target folder)
    cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE korvo_testmain ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
        KORVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVO_BIN_DIR="${KORVO_BIN_DIR}"
        KORVO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/${folder}")
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}" TIMEOUT 300)
endfunction()
