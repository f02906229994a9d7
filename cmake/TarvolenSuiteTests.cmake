# Run by ctest before the tests (a test-include file): registers one ctest test per GoogleTest suite of an
# executable, each running its suite's cases in one process. Expects TARVOLEN_EXECUTABLE, TARVOLEN_LISTING (the
# file that keeps the executable's list of suites between runs) and TARVOLEN_PROPERTIES (ctest properties of
# every suite's test). The listing is taken again only when the executable is newer than it.
if(NOT EXISTS "${TARVOLEN_EXECUTABLE}")
  add_test("${TARVOLEN_EXECUTABLE}_NOT_BUILT" "${TARVOLEN_EXECUTABLE}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${TARVOLEN_LISTING}" OR "${TARVOLEN_EXECUTABLE}" IS_NEWER_THAN "${TARVOLEN_LISTING}")
  execute_process(COMMAND "${TARVOLEN_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE _tarvolen_output ERROR_VARIABLE _tarvolen_error RESULT_VARIABLE _tarvolen_result
    TIMEOUT 60)
  if(NOT _tarvolen_result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${TARVOLEN_EXECUTABLE} (${_tarvolen_result}):\n"
      "${_tarvolen_output}${_tarvolen_error}")
  endif()
  # A suite's line starts in the first column and ends with a dot ("Suite." or "Prefix/Suite/0.", then perhaps
  # "  # TypeParam = ..."); its cases are indented below it.
  string(REPLACE ";" "\\;" _tarvolen_output "${_tarvolen_output}")
  string(REPLACE "\n" ";" _tarvolen_lines "${_tarvolen_output}")
  set(_tarvolen_suites "")
  foreach(_tarvolen_line IN LISTS _tarvolen_lines)
    if(_tarvolen_line MATCHES "^([^ #][^ ]*)\\.( |$)")
      list(APPEND _tarvolen_suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${TARVOLEN_LISTING}" "${_tarvolen_suites}")
endif()
file(READ "${TARVOLEN_LISTING}" _tarvolen_suites)
foreach(_tarvolen_suite IN LISTS _tarvolen_suites)
  add_test("${_tarvolen_suite}.*" "${TARVOLEN_EXECUTABLE}" "--gtest_filter=${_tarvolen_suite}.*")
  set_tests_properties("${_tarvolen_suite}.*" PROPERTIES ${TARVOLEN_PROPERTIES})
endforeach()
