# Top-level entry. `make test` installs what is missing, builds and runs every test;
# `make run` installs, builds and starts the program from the built program folder.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: all deps build test test-asan fuzz run bench clean installer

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

# The Windows installer, build-windows/avans-setup.exe (NSIS), of the program folder that
# `make windows` fills (build-windows/dist).
installer: windows
	python3 scripts/windows/installer.py build-windows/dist build-windows/avans-setup.exe

clean:
	rm -rf $(BUILD)
