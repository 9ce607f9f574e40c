# make run    installs what is missing, builds, starts the program
# make test   installs what is missing, builds, runs every test (normal and sanitizer builds)
.PHONY: all deps build run test test-default test-asan test-fuzz test-tsan fuzz demo bench clean format

all: build

deps:
	@scripts/install-deps.sh

build/default/build.ninja:
	cmake --preset default

build: deps build/default/build.ninja
	cmake --build --preset default

run: build
	./build/default/app/brenik-setup

test: deps
	cmake --preset default
	cmake --build --preset default
	ctest --preset default
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-tsan
	@echo "All test suites passed."

test-asan:
	cmake --preset asan
	cmake --build --preset asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

# Every fuzz target briefly (10 s each, one after the other).
test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/run-fuzz.sh 10

# The transport (LAN, serial) and window tests under ThreadSanitizer. Qt is not built with it:
# tests/robustness/tsan.supp makes the tool ignore only what happens inside Qt's libraries.
# Left out here: ProgramGuardTest starts brenik-setup with an environment of its own, without
# TSAN_OPTIONS, so Qt's thread pool shows in those programs; the processor-time check of
# WaitMs.ReturnsAfter... counts the sanitizer's own work (0.06 to 0.25 s per run).
TSAN_SKIP = ProgramGuardTest|WaitMs.ReturnsAfterTheTimeAndHandlesEventsMeanwhileWithoutSpinning
test-tsan:
	cmake --preset tsan
	cmake --build --preset tsan
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/robustness/tsan.supp second_deadlock_stack=1" \
		ctest --preset tsan -L 'lan|serial|ui' -E '$(TSAN_SKIP)'

# Every fuzz target for 10 minutes; the inputs found are kept in build/fuzz/corpus/.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/run-fuzz.sh 600

bench: build
	scripts/run-benchmarks.sh

demo: build
	scripts/demo.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
