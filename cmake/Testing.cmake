# Registration of unit, end-to-end, benchmark and fuzz targets. Optional
# arguments shared by the helpers that build a binary:
#   DEFINITIONS def...   private compile definitions (NAME=VALUE)
#   INCLUDES dir...      private include folders
#   DEPENDS target...    targets built before this one (staged programs, assets)

# Builds every unit test binary and what it needs: the sanitizer pass builds
# this rather than the whole tree (./test.sh --unit).
add_custom_target(unit_tests)

function(_games_target_extras target definitions includes depends)
    if(definitions)
        target_compile_definitions(${target} PRIVATE ${definitions})
    endif()
    if(includes)
        target_include_directories(${target} PRIVATE ${includes})
    endif()
    if(depends)
        add_dependencies(${target} ${depends})
    endif()
endfunction()

# Test binaries compile as one translation unit (the GoogleTest headers are
# parsed once, not once per file); sources taken from other folders keep their
# own unit, as they may share file-local names. CI compiles test code at -O1.
function(_games_test_code target sources unity)
    if(GAMES_CI)
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
    endif()
    if(NOT unity OR NOT GAMES_UNITY_TESTS)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    foreach(src IN LISTS sources)
        get_filename_component(path ${src} ABSOLUTE)
        cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${path} NORMALIZE inside)
        if(NOT inside)
            set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# add_unit_test(NAME name SOURCES src... [LIBS lib...] [DEFINITIONS ...] [INCLUDES ...]
#               [DEPENDS ...] [NO_UNITY])
# A GoogleTest executable; each test case becomes one CTest test, labelled unit.
# NO_UNITY keeps one translation unit per source (files that clash when joined).
function(add_unit_test)
    cmake_parse_arguments(UT "NO_UNITY" "NAME" "SOURCES;LIBS;DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
    add_executable(${UT_NAME} ${UT_SOURCES})
    target_link_libraries(${UT_NAME} PRIVATE ${UT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                          Threads::Threads)
    _games_target_extras(${UT_NAME} "${UT_DEFINITIONS}" "${UT_INCLUDES}" "${UT_DEPENDS}")
    add_dependencies(unit_tests ${UT_NAME})
    if(UT_NO_UNITY)
        _games_test_code(${UT_NAME} "${UT_SOURCES}" OFF)
    else()
        _games_test_code(${UT_NAME} "${UT_SOURCES}" ON)
    endif()
    # Listing the cases runs the binary; on a loaded machine (or under the
    # sanitizers) that can take far longer than CMake's default 5 s, and a
    # listing cut short fails the run without naming a test.
    gtest_discover_tests(${UT_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES LABELS unit
                   ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endfunction()

# How many times longer than on an idle machine an end-to-end step may take
# before it fails (see scripts/e2e/e2e.py): a run of the suite beside other
# load, or with more parallel tests than processors, is that much slower.
# Programs built with the sanitizers run several times slower again.
if(GAMES_SANITIZE)
    set(default_time_scale 10)
else()
    set(default_time_scale 5)
endif()
set(GAMES_E2E_TIME_SCALE ${default_time_scale} CACHE STRING
    "Deadlines of end-to-end tests, as a multiple of idle times")
# How many of ctest's parallel slots one end-to-end test takes. A sanitized
# program drawing with software GL keeps several processors busy; run many side
# by side and their timed screens (a splash, a fade) pass before a screenshot
# of a starved test sees them.
if(GAMES_SANITIZE)
    set(GAMES_E2E_PROCESSORS 4)
else()
    set(GAMES_E2E_PROCESSORS 1)
endif()

# add_e2e_test(NAME name SCRIPT script.py [DEPENDS stage-target...] [TIMEOUT s])
# Runs a Python end-to-end test against the staged programs, labelled e2e. The
# script imports the helpers of scripts/e2e (e2e.py), which find programs under
# $STAGE_ROOT and set up the sanitizer environment for the programs they start.
# TIMEOUT is what the whole script takes at most on an idle machine (180 s
# unless given); CTest ends it after GAMES_E2E_TIME_SCALE times that.
function(add_e2e_test)
    cmake_parse_arguments(ET "" "NAME;SCRIPT;TIMEOUT" "DEPENDS" ${ARGN})
    if(NOT ET_TIMEOUT)
        set(ET_TIMEOUT 180)
    endif()
    math(EXPR deadline "${ET_TIMEOUT} * ${GAMES_E2E_TIME_SCALE}")
    get_filename_component(script ${ET_SCRIPT} ABSOLUTE)
    add_test(NAME e2e.${ET_NAME} COMMAND python3 ${script}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(env
        PYTHONPATH=${CMAKE_SOURCE_DIR}/scripts/e2e
        STAGE_ROOT=${STAGE_ROOT}
        BUILD_ROOT=${CMAKE_BINARY_DIR}
        SOURCE_ROOT=${CMAKE_SOURCE_DIR}
        GAMES_SANITIZE=$<BOOL:${GAMES_SANITIZE}>
        E2E_TIME_SCALE=${GAMES_E2E_TIME_SCALE}
        E2E_SANITIZER_PRELOAD=$<TARGET_FILE:e2e_keep_loaded>
        DEJAVU_FONT_DIR=${DEJAVU_FONT_DIR}
        LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp
        ALSOFT_DRIVERS=null
        SDL_AUDIODRIVER=dummy)
    set_tests_properties(e2e.${ET_NAME} PROPERTIES TIMEOUT ${deadline} LABELS e2e
        ENVIRONMENT "${env}" PROCESSORS ${GAMES_E2E_PROCESSORS})
endfunction()

# add_benchmark(NAME name SOURCES src... [LIBS lib...] [DEFINITIONS ...] [INCLUDES ...]
#               [DEPENDS ...])
# A Google Benchmark executable; built with the project, run by hand.
function(add_benchmark)
    cmake_parse_arguments(BM "" "NAME" "SOURCES;LIBS;DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
    if(NOT GAMES_BENCHMARKS)
        return()
    endif()
    add_executable(${BM_NAME} ${BM_SOURCES})
    target_link_libraries(${BM_NAME} PRIVATE ${BM_LIBS} benchmark::benchmark Threads::Threads)
    _games_target_extras(${BM_NAME} "${BM_DEFINITIONS}" "${BM_INCLUDES}" "${BM_DEPENDS}")
endfunction()

# add_fuzz_target(NAME name SOURCES src... [LIBS lib...] [SEEDS dir] [DEFINITIONS ...]
#                 [INCLUDES ...] [DEPENDS ...])
# A libFuzzer target, built only by ./test.sh --fuzz (GAMES_FUZZ), which runs
# each briefly.
#
# Seeds: one small file per format the target reads, committed in the folder
# fuzz/NAME/ beside the CMakeLists.txt that declares the target (NAME/ when
# that CMakeLists.txt is itself in a folder called fuzz/), or in SEEDS. Each
# run reads them together with the target's working corpus,
# build-fuzz/corpus/NAME/, where new inputs are kept from run to run.
function(add_fuzz_target)
    cmake_parse_arguments(FT "" "NAME;SEEDS" "SOURCES;LIBS;DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
    if(NOT GAMES_FUZZ)
        return()
    endif()
    if(NOT FT_SEEDS)
        get_filename_component(here ${CMAKE_CURRENT_SOURCE_DIR} NAME)
        if(here STREQUAL "fuzz")
            set(FT_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/${FT_NAME})
        else()
            set(FT_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${FT_NAME})
        endif()
    endif()
    if(NOT IS_DIRECTORY ${FT_SEEDS})
        message(FATAL_ERROR "fuzz target ${FT_NAME}: no seed folder ${FT_SEEDS}")
    endif()
    add_executable(${FT_NAME} ${FT_SOURCES})
    target_link_libraries(${FT_NAME} PRIVATE ${FT_LIBS})
    target_link_options(${FT_NAME} PRIVATE -fsanitize=fuzzer)
    _games_target_extras(${FT_NAME} "${FT_DEFINITIONS}" "${FT_INCLUDES}" "${FT_DEPENDS}")
    # name, binary and seed folder, one target a line, for ./test.sh --fuzz
    file(APPEND ${CMAKE_BINARY_DIR}/fuzzers.txt
         "${FT_NAME}\t${CMAKE_CURRENT_BINARY_DIR}/${FT_NAME}\t${FT_SEEDS}\n")
endfunction()
