# The two entry points: `make run` and `make test`. Both install what is missing first.
.PHONY: run test build-release build-sanitize package check-package deps bench fuzz clean

JOBS ?= $(shell nproc)
BUILD ?= build

deps:
	@scripts/install-deps

# The release build compiles and links with Debian's default flags and all their hardening
# (dpkg-buildflags: the stack protector, fortified functions, format checks, read-only
# relocations and immediate binding), before CMake's Release flags (-O3), exactly as the Debian
# package does (debian/rules): the compiler cache then serves the package every object of this
# build. C and C++ take the preprocessor's flags too, as debian/rules gives them to CMake.
build-release: deps
	@flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$$1"; }; \
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNA_SANITIZE=OFF \
	  -DCMAKE_C_FLAGS="$$(flags CFLAGS) $$(flags CPPFLAGS)" -DCMAKE_CXX_FLAGS="$$(flags CXXFLAGS) $$(flags CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$$(flags LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$(flags LDFLAGS)"
	@cmake --build $(BUILD)/release -j $(JOBS)

# The sanitizer build runs the tests only: the benchmarks are built and run in the release build.
build-sanitize: deps
	@cmake -S . -B $(BUILD)/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNA_SANITIZE=ON -DVORNA_BUILD_BENCHMARKS=OFF
	@cmake --build $(BUILD)/sanitize -j $(JOBS)

# The Debian package, $(BUILD)/package/vorna_<version>_<arch>.deb: debian/ with dpkg-buildpackage,
# the application alone, checked by lintian (scripts/build-package).
package: deps
	@JOBS=$(JOBS) scripts/build-package $(BUILD)/package

# The package in a clean Debian 12 root (scripts/check-package): installed by apt, run to its
# home screen on an X server of its own, its run-time libraries against its Depends, and
# purged. `make test` runs both (the tests package_build and package_clean_root).
check-package: package
	@scripts/check-package $(BUILD)/package

run: build-release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Vorna needs a desktop session: no DISPLAY or WAYLAND_DISPLAY is set." >&2; exit 1; \
	fi
	@# The desktop finds the window's name and icon through a desktop entry named as its app id.
	@scripts/install-user-desktop-entry $(BUILD)/release/src/app/vorna || \
	  echo "Vorna: no desktop entry could be written; the desktop may show a generic icon." >&2
	@$(BUILD)/release/src/app/vorna

# The sanitizer build runs every test: the sanitizers find memory and undefined-behaviour
# faults. The optimised release build runs the tests labelled "release", whose faults only show
# at the program's speed or in its optimised code (timing against the clock, vector kernels, the
# encoders; see vorna_add_test). The last line tells how long the builds and the tests took,
# and how busy the machine was.
test:
	@started=$$(date +%s); load_before=$$(cut -d' ' -f1-3 /proc/loadavg); \
	$(MAKE) --no-print-directory build-sanitize build-release || exit $$?; \
	built=$$(date +%s); \
	scripts/with-test-services scripts/run-tests $(BUILD)/sanitize $(BUILD)/release; status=$$?; \
	ended=$$(date +%s); \
	awk -v b=$$((built - started)) -v t=$$((ended - built)) -v l1="$$load_before" -v l2="$$(cut -d' ' -f1-3 /proc/loadavg)" \
	  -v cpus=$$(nproc) 'BEGIN { printf "make test: builds %.1f min, tests %.1f min, together %.1f min on %d cores; load average %s at the start, %s at the end\n", b / 60, t / 60, (b + t) / 60, cpus, l1, l2 }'; \
	exit $$status

# BENCH_LOAD=N measures with N busy processes running (see scripts/run-benchmarks).
bench: build-release
	@scripts/with-test-services scripts/run-benchmarks $(BUILD)/release

# Runs each fuzz target for FUZZ_SECONDS (not part of `make test`; see scripts/run-fuzz).
FUZZ_SECONDS ?= 600
fuzz:
	@scripts/run-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
