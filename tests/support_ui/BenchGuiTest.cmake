# bench_gui_test(<name> <sources>... [LIBRARIES <libs>...]): a GUI test executable on real widgets. It
# exports its symbols (callbacks named in panel files are found by name), starts the run-time headless
# and registers every test case with ctest.
function(bench_gui_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ui_test_main ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;WAVORA_DEVICE=loopback;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()
