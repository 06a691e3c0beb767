# receiver_test_program: the one way a tests/<folder>/CMakeLists.txt builds and
# registers its tests. Every test folder calls it; a new folder does the same.
#
#   receiver_test_program(<name>
#     [SOURCES <file>...]     default: every *.cpp below the calling folder
#     LIBRARIES <target>...   what the tests link besides GoogleTest
#     [SHARDS <n>]            default 1; see below
#     [COST <seconds>]        about how long a shard runs; see below
#     [TIMEOUT <seconds>]     a shard's time limit, where ctest's is too short
#     [PROGRAMS <target>...]) programs the tests start as a user would
#
# It builds the GoogleTest program <name> (linked with gtest, gmock and
# gtest_main) and registers it with ctest as <n> processes, `<name>:1/<n>` and
# so on, each running its share of the tests through GoogleTest's own sharding
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX). No test is left out: the shards
# together run every test of the program exactly once.
#
# Several groups of tests can share one program and still run in processes
# of their own, as if each were a program (every program compiles and links
# what the tests share once more, the firmware's layers among it):
#
#   receiver_test_group(<program> <group>
#     SUITES <suite>...       the test suites of the group, by name (a
#                             parameterised suite without its prefix)
#     [SHARDS <n>]            default 1
#     [COST <seconds>]        about how long a shard runs
#     [TIMEOUT <seconds>])    a shard's time limit
#
# registers `<group>:1/<n>` and so on, running the program with a filter of
# the group's suites. The program's own entries then run every test of no
# group, so a new suite runs even before it is named in a group.
#
# Why not one process per test: under the sanitizers a process costs about a
# second to start, so a suite of one process per test grows with the number of
# tests rather than with their work. One process per shard keeps the cost
# with the work, and several shards let ctest spread a long program over the
# cores. Give SHARDS to a program whose run takes more than about ten seconds.
#
# ctest starts the tests of the highest COST first. A clean build has no
# timings of earlier runs, so without it the shards would start in the order
# of the folders, the long system tests last, and one core would run them
# alone at the end while the other idles. Give COST (seconds of a shard, on
# an idle machine, roughly) to a program or group whose shards run for more
# than about fifteen seconds; a build that has run the tests before orders
# them by what they took. A shard whose tests run the firmware for an hour of
# its time hands the processor between its threads hundreds of thousands of
# times, and each hand-over waits for a core: on a loaded machine such a
# shard can outlast ctest's time limit (--timeout) without anything being
# wrong; TIMEOUT gives it a limit of its own.
#
# Tests of one program share a process, so a test must not rely on a fresh
# process: it sets up every global state it reads. A failing shard's output
# names the failing tests; run one alone with
#   build/test/tests/<folder>/<name> --gtest_filter=Suite.Test
#
# Each program named in PROGRAMS is built before the tests and reaches them as
# the compile definition <TARGET>_PROGRAM (upper case), the program's path.
#
# The test files of a program are compiled as one batch (a unity build): one
# compiler run over all its .cpp files one after the other. Under the
# sanitizers most of a compile is the code generated for the inline functions
# and templates a file uses (GoogleTest's, the standard library's, the
# firmware's headers), and each batch generates its own copy: one batch a
# program generates it once (the remote tests: 104 CPU-seconds in batches of
# eight files, 61 as one). That asks of every test file:
#   - distinct file-local names: what a file declares at namespace scope
#     (helpers, constants, fixtures, case structs, `using X = ...` and
#     `namespace X = ...` aliases), even inside `namespace {`, is seen by the
#     files after it in its batch. Give such names a distinct name, or keep
#     them in a namespace named after the file (`namespace frontend2_module_test
#     {` in place of `namespace {`); a name wanted by several files goes into
#     the fixture header they share.
#   - headers included at the top, never inside a namespace; no macros. A `using
#     namespace` at namespace scope reaches the files after it too: keep it in
#     a function or in the file's own namespace where it could make a name
#     ambiguous.
#   - headers that compile on their own and in any order.
#   - no reliance on test order: batches change as files are added, and with
#     them the order in which the tests run.
# The library folders are compiled the same way, a folder at a time, and ask
# the same of their files (cmake/receiver_unity.cmake).
# A new file therefore meets every other file of its program. The batch size
# can be set for a quicker edit-and-compile loop, e.g.
# -DRECEIVER_TEST_FILES_PER_BATCH=8, but CI compiles whole programs: check a
# new file with the default before it is merged.
set(RECEIVER_TEST_FILES_PER_BATCH 0 CACHE STRING "Test files compiled together in one batch (0: a whole program)")

function(receiver_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "SHARDS;COST;TIMEOUT" "SOURCES;LIBRARIES;PROGRAMS")
  if(NOT test_SOURCES)
    file(GLOB_RECURSE test_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT test_SHARDS)
    set(test_SHARDS 1)
  endif()
  add_executable(${name} ${test_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RECEIVER_TEST_FILES_PER_BATCH})
  target_link_libraries(${name} PRIVATE ${test_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  foreach(program IN LISTS test_PROGRAMS)
    string(TOUPPER ${program} program_macro)
    target_compile_definitions(${name} PRIVATE ${program_macro}_PROGRAM="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
  # The groups are known once the folder's file has been read to its end.
  cmake_language(EVAL CODE "
    cmake_language(DEFER CALL receiver_register_ungrouped_tests [[${name}]] [[${test_SHARDS}]] [[${test_COST}]] [[${test_TIMEOUT}]])")
endfunction()

function(receiver_test_group program group)
  cmake_parse_arguments(PARSE_ARGV 2 group "" "SHARDS;COST;TIMEOUT" "SUITES")
  if(NOT group_SHARDS)
    set(group_SHARDS 1)
  endif()
  set(patterns)
  foreach(suite IN LISTS group_SUITES)
    list(APPEND patterns "${suite}.*" "*/${suite}.*")
  endforeach()
  set_property(TARGET ${program} APPEND PROPERTY RECEIVER_GROUPED_SUITES ${patterns})
  list(JOIN patterns ":" filter)
  receiver_register_shards(${program} ${group} ${group_SHARDS} "${filter}" "${group_COST}" "${group_TIMEOUT}")
endfunction()

function(receiver_register_ungrouped_tests program shards cost timeout)
  get_target_property(grouped ${program} RECEIVER_GROUPED_SUITES)
  set(filter "*")
  if(grouped)
    list(JOIN grouped ":" excluded)
    set(filter "-${excluded}")
  endif()
  receiver_register_shards(${program} ${program} ${shards} "${filter}" "${cost}" "${timeout}")
endfunction()

function(receiver_register_shards program name shards filter cost timeout)
  if(cost STREQUAL "")
    set(cost 0)
  endif()
  math(EXPR last_shard "${shards} - 1")
  foreach(shard RANGE ${last_shard})
    math(EXPR shard_number "${shard} + 1")
    set(test_name ${name}:${shard_number}/${shards})
    add_test(NAME ${test_name} COMMAND ${program} --gtest_brief=1 --gtest_filter=${filter})
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      LABELS ${name}
      COST ${cost})
    if(NOT timeout STREQUAL "")
      set_tests_properties(${test_name} PROPERTIES TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()
