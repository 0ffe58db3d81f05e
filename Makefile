# Thin wrapper around CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
# Install location, as GNU tools take it: make install PREFIX=/usr DESTDIR=/tmp/root
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all run test bench asan fuzz clean deps tarn install install-strip uninstall package mutate

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	scripts/deps

# Only the program: a build directory made here has no test targets, so neither the
# test tools nor their build are needed to start Tarn.
tarn:
	scripts/deps build
	[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF
	cmake --build $(BUILD) --target tarn -j $(JOBS)

run: tarn
	$(BUILD)/tarn

test:
	scripts/deps test
	grep -q '^TARN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: tarn
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same, the program without its debugging symbols.
install-strip: tarn
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The files install puts under the same PREFIX and DESTDIR.
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/tarn" \
	      "$(DESTDIR)$(PREFIX)/share/man/man1/tarn.1" \
	      "$(DESTDIR)$(PREFIX)/share/man/man1/tarn.1.gz" \
	      "$(DESTDIR)$(PREFIX)/share/bash-completion/completions/tarn"
	rm -rf "$(DESTDIR)$(PREFIX)/share/doc/tarn"

# A Debian package in $(BUILD), e.g. build/tarn_0.1.0_amd64.deb.
package: tarn
	cd $(BUILD) && cpack -G DEB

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

# Mutation run: plausible mistakes put into a scratch copy one at a time, and whether
# the tests notice (by hand, not in CI; about half a minute a mutant).
mutate:
	JOBS=$(JOBS) scripts/mutate

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
