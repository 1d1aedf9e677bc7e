# The two commands of the README. Both install what is missing first.
BUILD_DIR      ?= build
TEST_BUILD_DIR ?= build-test
JOBS           ?= $(shell nproc)

.PHONY: all run test deps build build-test clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the editor from the program folder the build lays out. Only that
# folder is built (the editor with its libraries, plug-in, server, registrar,
# conf and help), not the benchmarks.
run: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Quibel QuibelServer QuibelReg
	$(BUILD_DIR)/bin/Quibel

build-test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIBEL_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

test: build-test
	ctest --test-dir $(TEST_BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
