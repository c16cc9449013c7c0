# Run by CTest before the tests (see vorna_discover_test_suites in VornaTargets.cmake): lists the
# suites of one GoogleTest executable and adds a test for each, which runs the suite's tests in
# one process. The list is made again only when the executable or its settings changed. A suite's
# tests share one time limit, which only stops a test that hangs: 20 minutes, against the
# 10 minutes scripts/run-tests gives a single test.
# Expects VORNA_SUITES_EXECUTABLE, VORNA_SUITES_WORKING_DIR, VORNA_SUITES_FILE,
# VORNA_SUITES_SETTINGS (the file that set these), VORNA_SUITES_PROPERTIES,
# VORNA_SUITES_RELEASE (the suites labelled "release") and VORNA_SUITES_SERIAL (those run alone).
if(NOT EXISTS "${VORNA_SUITES_EXECUTABLE}")
  add_test(NAME "${VORNA_SUITES_EXECUTABLE}_NOT_BUILT" COMMAND "${VORNA_SUITES_EXECUTABLE}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${VORNA_SUITES_FILE}" OR
   NOT "${VORNA_SUITES_FILE}" IS_NEWER_THAN "${VORNA_SUITES_EXECUTABLE}" OR
   NOT "${VORNA_SUITES_FILE}" IS_NEWER_THAN "${VORNA_SUITES_SETTINGS}" OR
   NOT "${VORNA_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${VORNA_SUITES_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${VORNA_SUITES_WORKING_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${VORNA_SUITES_EXECUTABLE} failed (${result}):\n${output}")
  endif()
  # Only the suite lines ("Suite." or "Prefix/Suite/0.  # TypeParam = ...") are read: the
  # characters that CMake's lists treat specially can only be in the test lines.
  string(REGEX REPLACE "[][;\\]" "_" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(name "${suite}.*")
      set(label "")
      # list(FIND), not if(IN_LIST): CTest can read this file under the old policies (it did
      # when an executable had been rebuilt without configuring again), where if() does not
      # know IN_LIST and every test of the build folder is lost.
      list(FIND VORNA_SUITES_RELEASE "${suite}" releaseIndex)
      if(releaseIndex GREATER -1)
        set(label " LABELS release")
      endif()
      set(serial "")
      list(FIND VORNA_SUITES_SERIAL "${suite}" serialIndex)
      if(serialIndex GREATER -1)
        set(serial " RUN_SERIAL TRUE")
      endif()
      # The suites of the global shortcuts grab and type the same keys on the shared test X
      # server: one of them at a time, whichever executable holds it.
      set(lock "")
      if(suite MATCHES "^GlobalShortcut")
        set(lock " RESOURCE_LOCK x11-global-shortcut-keys")
      endif()
      string(APPEND script "add_test([==[${name}]==] [==[${VORNA_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${name}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${VORNA_SUITES_WORKING_DIR}]==] TIMEOUT 1200"
        " ${VORNA_SUITES_PROPERTIES}${label}${serial}${lock})\n")
    endif()
  endforeach()
  file(WRITE "${VORNA_SUITES_FILE}" "${script}")
endif()
include("${VORNA_SUITES_FILE}")
