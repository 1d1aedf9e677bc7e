# The two commands of the README. Both install what is missing first.
BUILD_DIR      ?= build
TEST_BUILD_DIR ?= build-test
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_TIME      ?= 60
JOBS           ?= $(shell nproc)

.PHONY: all run test deps build build-test fuzz-build fuzz fuzz-run clean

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

# The fuzz targets of the readers of outside bytes, in a build of their own
# (cmake/QuibelFuzz.cmake), each then run once over its seeds; fuzz-run
# fuzzes each for FUZZ_TIME seconds (tools/run-fuzz.sh).
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIBEL_FUZZ=ON
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)

fuzz: fuzz-build
	tools/run-fuzz.sh $(FUZZ_BUILD_DIR) 0

fuzz-run: fuzz-build
	tools/run-fuzz.sh $(FUZZ_BUILD_DIR) $(FUZZ_TIME)

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(FUZZ_BUILD_DIR)
