# bench_gui_test(<name> <sources>... [LIBRARIES <libs>...]): a GUI test executable on real widgets. It
# exports its symbols (callbacks named in panel files are found by name), starts the run-time headless
# and registers every test case with ctest, each with the environment below.
set(BENCH_GUI_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;WAVORA_DEVICE=loopback;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

function(bench_gui_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ui_test_main ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # A list handed through gtest_discover_tests' PROPERTIES is split into separate arguments, so the
  # environment is set by a script ctest runs once the discovered tests are known.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_gui_environment.cmake)
  file(WRITE ${script}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${BENCH_GUI_TEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
