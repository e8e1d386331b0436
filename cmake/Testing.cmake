# add_unit_test(NAME name SOURCES src... [LIBS lib...])
# A GoogleTest executable; each test case becomes one CTest test.
function(add_unit_test)
    cmake_parse_arguments(UT "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${UT_NAME} ${UT_SOURCES})
    target_link_libraries(${UT_NAME} PRIVATE ${UT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                          Threads::Threads)
    gtest_discover_tests(${UT_NAME} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endfunction()

# add_e2e_test(NAME name SCRIPT script.py [DEPENDS stage-target...] [TIMEOUT s])
# Runs a Python end-to-end test against the staged programs. The script imports
# the helpers of scripts/e2e (e2e.py) and finds programs under $STAGE_ROOT.
function(add_e2e_test)
    cmake_parse_arguments(ET "" "NAME;SCRIPT;TIMEOUT" "DEPENDS" ${ARGN})
    if(NOT ET_TIMEOUT)
        set(ET_TIMEOUT 180)
    endif()
    get_filename_component(script ${ET_SCRIPT} ABSOLUTE)
    add_test(NAME e2e.${ET_NAME} COMMAND python3 ${script}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(e2e.${ET_NAME} PROPERTIES TIMEOUT ${ET_TIMEOUT} LABELS e2e
        ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/scripts/e2e;STAGE_ROOT=${STAGE_ROOT};BUILD_ROOT=${CMAKE_BINARY_DIR};SOURCE_ROOT=${CMAKE_SOURCE_DIR};GAMES_SANITIZE=$<BOOL:${GAMES_SANITIZE}>;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;E2E_SANITIZER_PRELOAD=$<TARGET_FILE:e2e_keep_loaded>")
endfunction()

# add_benchmark(NAME name SOURCES src... [LIBS lib...])
# A Google Benchmark executable; built with the project, run by hand.
function(add_benchmark)
    cmake_parse_arguments(BM "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT GAMES_BENCHMARKS)
        return()
    endif()
    add_executable(${BM_NAME} ${BM_SOURCES})
    target_link_libraries(${BM_NAME} PRIVATE ${BM_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# add_fuzz_target(NAME name SOURCES src... [LIBS lib...])
# A libFuzzer target, built only by ./test.sh --fuzz, which runs each briefly.
function(add_fuzz_target)
    cmake_parse_arguments(FT "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT GAMES_FUZZ)
        return()
    endif()
    add_executable(${FT_NAME} ${FT_SOURCES})
    target_link_libraries(${FT_NAME} PRIVATE ${FT_LIBS})
    target_link_options(${FT_NAME} PRIVATE -fsanitize=fuzzer)
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt "${FT_NAME}\n")
endfunction()
