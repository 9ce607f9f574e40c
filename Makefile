# make run    installs what is missing, builds the three programs, starts the desktop program
# make test   installs what is missing, builds, runs every test (normal and sanitizer builds)
.PHONY: all deps deps-run build install uninstall run test test-default test-asan test-fuzz test-tsan fuzz demo \
	bench clean format check-readme package package-check windows test-windows \
	bench-windows windows-shots

PROGRAMS = brenik-setup brenikctl brenik-sim

all: build

# The package list is looked at again only when the installed packages changed.
DPKG_STATUS = $(wildcard /var/lib/dpkg/status)
build/.deps-run: scripts/install-deps.sh $(DPKG_STATUS)
	@scripts/install-deps.sh run
	@mkdir -p build && touch $@
build/.deps-test: scripts/install-deps.sh $(DPKG_STATUS)
	@scripts/install-deps.sh test
	@mkdir -p build && touch $@
build/.deps-windows: scripts/install-deps.sh $(DPKG_STATUS)
	@scripts/install-deps.sh windows
	@mkdir -p build && touch $@
deps-run: build/.deps-run
deps: build/.deps-test

build/default/build.ninja:
	cmake --preset default

# Only the three programs (tests and benchmarks are built by make test and make bench), with
# links to them in build/default/bin for PATH.
build: deps-run build/default/build.ninja
	cmake --build --preset default --target $(PROGRAMS)
	@mkdir -p build/default/bin
	@ln -sfn ../app/brenik-setup build/default/bin/brenik-setup
	@ln -sfn ../cli/brenikctl build/default/bin/brenikctl
	@ln -sfn ../sim/brenik-sim build/default/bin/brenik-sim

run: build
	./build/default/app/brenik-setup

# The programs with their manual pages, completion and desktop files, without a package:
# make install PREFIX=~/.local
PREFIX ?= /usr/local
install:
	@p="$(PREFIX)"; while [ ! -e "$$p" ]; do p="$$(dirname "$$p")"; done; \
	if [ ! -w "$$p" ]; then \
		echo "make install: $(PREFIX) is not writable for $$(id -un)." >&2; \
		echo "  For yourself: make install PREFIX=~/.local   (and add ~/.local/bin to PATH)" >&2; \
		echo "  For everyone: sudo make install" >&2; \
		exit 1; \
	fi
	$(MAKE) build
	cmake --build --preset default --target brenik_package_files
	cmake --install build/default --prefix "$(PREFIX)"

# Removes what the last `make install` from this tree put in place (CMake's list of it).
uninstall:
	@m=build/default/install_manifest.txt; \
	if [ ! -f "$$m" ]; then \
		echo "make uninstall: no $$m: nothing was installed from this tree (or it was cleaned)" >&2; \
		exit 1; \
	fi; \
	while IFS= read -r f || [ -n "$$f" ]; do \
		if [ -e "$$f" ] || [ -L "$$f" ]; then rm -f -- "$$f" && echo "removed $$f"; fi; \
	done < "$$m"; \
	rm -f "$$m"

test: deps
	cmake --preset default
	cmake --build --preset default
	ctest --preset default
	$(MAKE) check-readme
	$(MAKE) package-check
	$(MAKE) test-asan
	$(MAKE) test-fuzz
	$(MAKE) test-tsan
	$(MAKE) test-windows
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

# brenikctl.exe for 64-bit Windows (mingw-w64, linked statically) and the zip to deliver it:
# build/windows/bin/brenikctl.exe, build/windows/brenik-tavrix-setup-VERSION-win64.zip.
windows: build/.deps-windows
	cmake --preset windows
	cmake --build --preset windows

# The Windows build's tests under Wine (a private prefix in build/windows/wine): the portable
# and Windows platform tests, and brenikctl.exe against brenik-sim of the Linux build, the LAN
# flows inside private network namespaces. The Wine server ends with the stage.
test-windows: windows build
	ctest --preset windows; rc=$$?; WINEPREFIX=$(CURDIR)/build/windows/wine wineserver -k 2>/dev/null; exit $$rc

# Pictures of the Win32 main window (collapsed and expanded, the language switched both ways),
# the About window and a message box, in English and Chinese at 96, 120 and 144 DPI, under Wine
# and Xvfb: build/windows/shots/*.png, with the BMP files taken (a private network namespace,
# so root).
windows-shots: windows
	scripts/test-windows.sh shots build/windows/tests/winui/window_driver.exe \
		build/windows/bin/brenik-setup.exe build/windows/shots

# The serial round trip of the Windows build under Wine (bench/serial_roundtrip.exe on a COM port
# pointed at the pseudo-terminal of brenik-sim serial): median, min and max beside the wire time;
# then the window's start-up beside a minimal window and beside its controls and texts alone.
bench-windows: windows build
	scripts/bench-windows.sh 20

# Every fuzz target for 10 minutes; the inputs found are kept in build/fuzz/corpus/.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	scripts/run-fuzz.sh 600

bench: deps build/default/build.ninja
	cmake --build --preset default
	scripts/run-benchmarks.sh

# The README's code blocks marked as runnable, pasted in order into one shell.
check-readme: build
	scripts/check-readme.sh

# The Debian package (hardened build flags, stripped) and its checks: lintian,
# desktop-file-validate, appstreamcli, manual pages and shell completion.
package: deps
	scripts/package.sh build
package-check: deps
	scripts/package.sh check

demo: build
	scripts/demo.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
