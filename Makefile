# Top-level entry. `make test` installs what is missing, builds and runs every test;
# `make run` installs, builds and starts the program from the built program folder.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test run bench clean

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

run: build
	$(BUILD)/dist/avans

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
