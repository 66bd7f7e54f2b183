# ZARN Multi Tool: the commands a user and CI need.
#   make run    install what is missing, build, start zarntool.exe under Wine
#   make test   install, build both, run every test (unit, sanitizers, end to end, fuzz smoke)
#   make build  build both: build/native (portable code, tests, zarn) and build/win32 (zarntool.exe),
#               and the sample WAD build/sample/sample.wad
#   make fuzz   run every fuzz target for FUZZ_SECONDS (default 60) each
#   make bench  run the benchmarks and print their table
#   make dist   build/dist/zarntool-VERSION-win32.zip: both programs, the sample WAD, README.txt,
#               the README and docs/
#   make install  zarn and its manual page under PREFIX (default /usr/local)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20
CMAKE_GEN := -G "Unix Makefiles"
PREFIX ?= /usr/local
VERSION := $(shell cat VERSION)
DIST_NAME := zarntool-$(VERSION)-win32
DIST_ZIP := build/dist/$(DIST_NAME).zip

.PHONY: deps build sample native win32 asan fuzz-build run test unit asan-test e2e fuzz-smoke fuzz bench \
        dist dist-test install install-test clean

deps:
	@./tools/install-deps.sh

build: deps native win32 sample

# The sample WAD of the README's first steps, drawn by tools/make_sample_wad.cpp.
sample: native
	@mkdir -p build/sample
	build/native/make_sample_wad build/sample/sample.wad

native:
	cmake -S . -B build/native $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build/native -j$(JOBS)

win32:
	cmake -S . -B build/win32 $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build/win32 -j$(JOBS)

asan:
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZARN_SANITIZE=ON >/dev/null
	cmake --build build/asan -j$(JOBS)

fuzz-build:
	@if [ -f tests/fuzz/CMakeLists.txt ]; then \
	  cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARN_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null && \
	  cmake --build build/fuzz -j$(JOBS); fi

run: build
	./tools/run-gui.sh build/win32/zarntool.exe

unit:
	cd build/native && ctest --output-on-failure -j$(JOBS)

asan-test:
	cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

e2e:
	cd build/win32 && ctest --output-on-failure

# The Windows programs ready to unpack and run, with README.txt for the
# people who unpack it (its table of commands from zarn's own), and the
# full docs: README.md and docs/ (its pages and pictures).
dist: win32 sample
	rm -rf build/dist/$(DIST_NAME) $(DIST_ZIP)
	mkdir -p build/dist/$(DIST_NAME)/docs
	cp build/win32/zarntool.exe build/win32/zarn.exe build/sample/sample.wad README.md \
	  build/dist/$(DIST_NAME)/
	./tools/make-release-readme.sh tools/release-readme.txt build/native/zarn $(VERSION) \
	  build/dist/$(DIST_NAME)/README.txt
	cp docs/*.md docs/*.png build/dist/$(DIST_NAME)/docs/
	cd build/dist && cmake -E tar cf $(DIST_NAME).zip --format=zip $(DIST_NAME)
	@echo "dist: $(DIST_ZIP)"

# The zip unpacked into a fresh folder: zarn.exe breaks the sample WAD there
# and zarntool.exe starts there (the end-to-end harness under Wine), and
# README.txt's steps and commands are taken out of it and run there.
dist-test: dist
	./tests/dist/check-dist.sh $(DIST_ZIP) build/win32/zarn_e2e.exe

install: native
	cmake --install build/native --prefix "$(PREFIX)"

install-test:
	./tests/dist/check-install.sh

fuzz-smoke:
	@if [ -x tools/run-fuzz.sh ]; then ./tools/run-fuzz.sh build/fuzz $(FUZZ_SMOKE_SECONDS); fi

test: deps native win32 asan fuzz-build
	$(MAKE) --no-print-directory unit
	$(MAKE) --no-print-directory asan-test
	$(MAKE) --no-print-directory e2e
	$(MAKE) --no-print-directory dist-test
	$(MAKE) --no-print-directory install-test
	$(MAKE) --no-print-directory fuzz-smoke

fuzz: deps fuzz-build
	./tools/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

bench: build
	./tools/run-bench.sh

clean:
	rm -rf build
