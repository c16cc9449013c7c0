# The two entry points: `make run` and `make test`. Both install what is missing first.
.PHONY: run test build-release build-sanitize deps bench fuzz clean

JOBS ?= $(shell nproc)
BUILD ?= build

deps:
	@scripts/install-deps

build-release: deps
	@cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_SANITIZE=OFF
	@cmake --build $(BUILD)/release -j $(JOBS)

# The sanitizer build runs the tests only: the benchmarks are built and run in the release build.
build-sanitize: deps
	@cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNA_SANITIZE=ON -DVORNA_BUILD_BENCHMARKS=OFF
	@cmake --build $(BUILD)/sanitize -j $(JOBS)

run: build-release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Vorna needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set." >&2; exit 1; \
	fi
	@# The desktop finds the window's name and icon through a desktop entry named as its app id.
	@scripts/install-user-desktop-entry $(BUILD)/release/src/app/vorna || \
	  echo "Vorna: no desktop entry could be written; the desktop may show a generic icon." >&2
	@$(BUILD)/release/src/app/vorna

# The sanitizers find memory and undefined-behaviour faults; the optimised release build runs
# the same tests because some faults (a buffer overrun inside a library's vector code, a
# freed context reused at the same address) only show without them.
test: build-sanitize build-release
	@scripts/with-test-services scripts/run-tests $(BUILD)/sanitize $(BUILD)/release

# BENCH_LOAD=N measures with N busy processes running (see scripts/run-benchmarks).
bench: build-release
	@scripts/with-test-services scripts/run-benchmarks $(BUILD)/release

# Runs each fuzz target for FUZZ_SECONDS (not part of `make test`; see scripts/run-fuzz).
FUZZ_SECONDS ?= 600
fuzz:
	@scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
