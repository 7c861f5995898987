# Top-level entry. `make test` installs what is missing, builds and runs every test;
# `make run` installs, builds and starts the program from the built program folder.
# `make windows` cross-builds the Windows program into $(BUILD_WINDOWS)/dist; `make
# test-windows` runs its unit and subsystem tests under wine.
BUILD ?= build
BUILD_WINDOWS ?= build-windows
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: all deps build test test-asan fuzz run bench clean windows test-windows installer

all: build

deps:
	bash scripts/install-deps.sh
	bash scripts/install-node-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The unit and subsystem tests once more under the address and undefined-behaviour
# sanitizers (the whole-program and browser suites run in `make test`).
test-asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAVANS_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 600 -E '^(browser_|startup\.|web_)'

# Every fuzz target (fuzz/), built with clang under the sanitizers in $(BUILD)-fuzz, run for
# FUZZ_SECONDS each from its seeds; an input that breaks one is kept in $(BUILD)-fuzz/fuzz-crashes/.
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAVANS_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	bash scripts/run-fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

run: build
	$(BUILD)/dist/avans

bench: build
	bash bench/run.sh $(BUILD)

# The template is made by running its Windows generator during the build, under wine, in a
# wine prefix of the build folder's own (made on first use; no Mono or Gecko is asked for).
WINDOWS_WINE = WINEPREFIX=$(abspath $(BUILD_WINDOWS))/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='

# A prefix marked complete (AVANS_WINDOWS_DEPS=<folder> with a .complete in it, e.g. one
# shared by a team) is used as it stands and never written into.
windows:
	bash scripts/windows/install-tools.sh
	prefix="$$(bash scripts/windows/build-deps.sh --print-prefix)"; \
	  test -e "$$prefix/.complete" || bash scripts/windows/build-deps.sh
	cmake -S . -B $(BUILD_WINDOWS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows-toolchain.cmake \
	  -DAVANS_WINDOWS_DEPS="$$(bash scripts/windows/build-deps.sh --print-prefix)"
	test -d $(BUILD_WINDOWS)/wine || $(WINDOWS_WINE) wineboot -i >/dev/null 2>&1
	$(WINDOWS_WINE) cmake --build $(BUILD_WINDOWS) -j $(JOBS)

# In a network namespace of its own (the tests' servers and ports are then nobody else's) and
# a wine prefix made for the run; the cases labelled linux_only are left out (README).
test-windows: windows
	bash scripts/windows/run-tests.sh $(BUILD_WINDOWS) $(JOBS)

# The Windows installer, build-windows/avans-setup.exe (NSIS), of the program folder that
# `make windows` fills (build-windows/dist).
installer: windows
	python3 scripts/windows/installer.py $(BUILD_WINDOWS)/dist $(BUILD_WINDOWS)/avans-setup.exe

clean:
	rm -rf $(BUILD) $(BUILD_WINDOWS)
