# make run    installs what is missing, builds, starts the program
# make test   installs what is missing, builds, runs every test (normal and sanitizer builds)
.PHONY: all deps build run test test-default test-asan test-fuzz fuzz demo bench clean format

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
	@echo "All test suites passed."

test-asan:
	cmake --preset asan
	cmake --build --preset asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

test-fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/run-fuzz.sh 10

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
