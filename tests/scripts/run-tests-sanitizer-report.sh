#!/usr/bin/env bash
# scripts/run-tests against a small test project of its own: a test that fails with a
# sanitizer's report (AddressSanitizer, UndefinedBehaviorSanitizer) is not run again and fails
# the run, though it would pass a second time; a test that fails without a report is still run
# again, and passing then, is named as such.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project"
# Each test fails the first time it runs and passes after (its mark file is there then).
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(run_tests_check NONE)
enable_testing()
foreach(name address undefined plain)
  set(report "")
  if(name STREQUAL "address")
    set(report "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x6120000085c0")
  elseif(name STREQUAL "undefined")
    set(report "Thing.cpp:3:4: runtime error: signed integer overflow")
  endif()
  add_test(NAME check.\${name} COMMAND sh -c "if [ -e \${name}.ran ]; then exit 0; fi; touch \${name}.ran; echo '\${report}'; exit 1")
endforeach()
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null || exit 1
output=$(ALL_TESTS=1 "$root/scripts/run-tests" "$work/build" 2>&1)
status=$?
failures=0
expect() {
  if ! grep -qF -- "$1" <<<"$output"; then
    echo "run-tests did not say: $1"
    failures=$((failures + 1))
  fi
}
expect "== Not run again, a sanitizer reported a fault at the first try: check.address check.undefined"
expect "== Running them again, one at a time: check.plain"
expect "Passed only on a second try in $work/build: check.plain"
expect "Tests failed in $work/build (a sanitizer's report): check.address check.undefined"
if [ "$status" -eq 0 ]; then
  echo "run-tests passed a run with sanitizer reports"
  failures=$((failures + 1))
fi
if [ "$failures" -gt 0 ]; then
  echo "--- run-tests said:"
  echo "$output"
  exit 1
fi
echo "run-tests: sanitizer reports fail at the first try"
