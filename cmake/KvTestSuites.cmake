# kv_add_suites(target): one CTest test per GoogleTest suite of a test executable, found when CTest runs
# (like gtest_discover_tests' PRE_TEST mode). A suite's tests run one after another in one process, so the
# test command starts one process per suite instead of one per test: each start of a test program costs
# about a third of a CPU-second (it loads some 160 shared libraries), more under the sanitizers.
# The programs' tests are written to run in one process (each subsystem's init and shutdown return it to a
# known start). Run one test alone with the program's own --gtest_filter.
set(KV_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KvListSuites.cmake")
function(kv_add_suites target)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(KV_SUITE_TARGET \"${target}\")
set(KV_SUITE_EXE \"$<TARGET_FILE:${target}>\")
set(KV_SUITE_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake\")
set(KV_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${KV_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
