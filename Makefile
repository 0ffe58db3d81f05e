# Thin wrapper around CMake.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all run test bench asan fuzz clean deps

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	scripts/deps

run: deps all
	$(BUILD)/tarn

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmarks are built with the flags of the program (same build type).
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_BENCH=ON -DTARN_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Parser fuzzing with libFuzzer, about a minute in all.
fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTARN_FUZZ=ON -DTARN_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	scripts/run-fuzz build-fuzz

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
