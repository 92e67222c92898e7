#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, and runs every test: the normal build (and its permission tests
# again as an unprivileged user when run as root), the tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer,
# short fuzzing runs, and clang-tidy over every source the builds compile.
set -uo pipefail
cd "$(dirname "$0")"
tools/install-deps || exit 1
jobs="$(nproc)"
passed=0
failed=0
skipped=0
status=0

run_suite() {  # name, build dir, extra cmake options...
  local name="$1" dir="$2"
  shift 2
  echo "== $name"
  if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELLGATE_WERROR=ON "$@" \
      >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1; failed=$((failed + 1)); return
  fi
  if ! cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1; then
    tail -n 60 "$dir.build.log"; status=1; failed=$((failed + 1)); return
  fi
  local log="$dir.ctest.log"
  (cd "$dir" && ctest -j"$jobs" --output-on-failure) >"$log" 2>&1 || status=1
  grep -E "tests passed|tests failed|\*\*\*|Failed|Timeout" "$log" | tail -n 40
  local total fails skips
  total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  fails=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  skips=$(grep -c '(Skipped)$' "$log")
  if [ -z "$total" ]; then status=1; failed=$((failed + 1)); cat "$log" | tail -n 40; return; fi
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips))
}

# Root passes every permission check, so the tests whose names hold
# "Permission" skip when run as root. This runs them again as the user nobody,
# from copies in a folder that user owns (the clone may be out of its reach).
run_permission_tests() {  # build dir
  echo "== permission tests as user nobody"
  local log="$PWD/build-test/permissions.log" folder ok bad rc=0
  folder="$(mktemp -d /tmp/hellgate-permissions.XXXXXX)" || rc=1
  : >"$log"
  for test in files_test save_files_test; do
    [ "$rc" -eq 0 ] && cp "$1/tests/$test" "$folder/" && chown -R nobody:nogroup "$folder" &&
      (cd "$folder" && TMPDIR="$folder" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "./$test" --gtest_filter='*Permission*') >>"$log" 2>&1 || rc=1
  done
  [ -n "$folder" ] && rm -rf "$folder"
  grep -E '^\[ +(OK|FAILED|SKIPPED) +\] .* \([0-9]+ ms\)$' "$log"
  ok=$(grep -c '^\[       OK \]' "$log")
  bad=$(grep -cE '^\[ +(FAILED|SKIPPED) +\] .* \([0-9]+ ms\)$' "$log")
  # A case skipped here did not run either: it counts as failed.
  passed=$((passed + ok))
  failed=$((failed + bad))
  if [ "$rc" -ne 0 ] || [ "$ok" -eq 0 ] || [ "$bad" -ne 0 ]; then
    status=1
    [ "$bad" -eq 0 ] && failed=$((failed + 1))
    tail -n 40 "$log"
  fi
}

mkdir -p build-test
echo "== formatting"
if git ls-files '*.cpp' '*.h' | xargs clang-format --style=file --dry-run --Werror \
    >build-test/format.log 2>&1; then
  echo "clang-format: the tree is formatted"
  passed=$((passed + 1))
else
  head -n 40 build-test/format.log; failed=$((failed + 1)); status=1
fi
run_suite "tests" build-test/main -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
[ "$(id -u)" -eq 0 ] && run_permission_tests build-test/main
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite "tests under address and undefined-behaviour sanitizers" build-test/asan \
  -DHELLGATE_SANITIZE=address,undefined -DHELLGATE_BUILD_APP=OFF
run_suite "tests under thread sanitizer" build-test/tsan \
  -DHELLGATE_SANITIZE=thread -DHELLGATE_BUILD_APP=OFF

# Short fuzzing runs: typed-line acceptance, number text, loading save pairs,
# the commit marker beside a save.
echo "== fuzzing"
if CC=clang CXX=clang++ cmake -S . -B build-test/fuzz -DHELLGATE_FUZZ=ON -DHELLGATE_WERROR=ON \
    -DHELLGATE_BUILD_APP=OFF \
    -DHELLGATE_BUILD_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    >build-test/fuzz.configure.log 2>&1 &&
   cmake --build build-test/fuzz -j"$jobs" >build-test/fuzz.build.log 2>&1; then
  for target in line_entry number_text save_load marker; do
    corpus="$PWD/build-test/fuzz/corpus-$target"
    mkdir -p "$corpus"
    if build-test/fuzz/fuzz/fuzz_$target -max_total_time="${FUZZ_SECONDS:-30}" -max_len=2048 \
        "$corpus" >"build-test/fuzz-$target.log" 2>&1; then
      echo "fuzz_$target: clean ($(grep -o 'Done [0-9]* runs' "build-test/fuzz-$target.log"))"
      passed=$((passed + 1))
    else
      tail -n 40 "build-test/fuzz-$target.log"
      failed=$((failed + 1)); status=1
    fi
  done
else
  tail -n 40 build-test/fuzz.build.log; failed=$((failed + 1)); status=1
fi

# Static analysis: the checks in .clang-tidy over the sources of the normal
# build and the fuzz targets; any finding fails.
echo "== clang-tidy"
if tools/tidy build-test/main build-test/fuzz -j"$jobs" >build-test/tidy.log 2>&1; then
  echo "clang-tidy: no findings"
  passed=$((passed + 1))
else
  head -n 60 build-test/tidy.log; failed=$((failed + 1)); status=1
fi

echo "$passed passed, $failed failed, $skipped skipped"
exit $status
