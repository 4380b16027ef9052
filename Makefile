# Set-up and everyday commands. Each target installs missing Debian packages
# first, then configures and builds what it needs.

DEV_HOST      ?= localhost:48443
BUILD_DIR     ?= build/dev
ASAN_DIR      ?= build/asan
RELEASE_DIR   ?= build/release
LIBCXX_DIR    ?= build/libcxx
# The game host of the release form; when empty, the release build folder keeps
# the host it was configured with (at first the build's default, play.talmire.example).
GAME_HOST     ?=
DEV_CERT_DIR  := build/dev-cert
JOBS          ?= $(shell nproc)
# What `make bench` measures this tree against, built in the same run, and
# how many fresh clients of each it starts.
BENCH_BASE    ?= adccc8f
BENCH_ROUNDS  ?= 3
# 0 leaves out the minimized-window bench, the slowest step.
BENCH_HIDDEN  ?= 1
# Ninja when it is installed (asked in the recipe, after deps has run); a
# folder keeps the generator it was first configured with.
generator      = $$([ ! -f $(1)/CMakeCache.txt ] && command -v ninja >/dev/null && echo -G Ninja)
CMAKE_COMMON  := -DTALMIRE_GAME_HOST=$(DEV_HOST) -DTALMIRE_DEV_TRUSTED_CERT=$(CURDIR)/$(DEV_CERT_DIR)/cert.pem

.PHONY: deps dev-cert dev asan libcxx run test unit-test e2e-test bench package format tidy clean

deps:
	@scripts/install-deps.sh

dev-cert: deps
	@scripts/dev-cert.sh $(DEV_CERT_DIR) $(DEV_HOST)

# The dev variant: points at the loopback stand-in server and trusts its certificate.
dev: dev-cert
	cmake -S . -B $(BUILD_DIR) $(call generator,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALMIRE_WERROR=ON $(CMAKE_COMMON)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The stand-in assets the asan and libcxx builds pack: their own, made by
# their own generator, unless SHARED_ASSETS names a folder of them. `make
# test` names the dev build's (the generator's output is the same in every
# variant), so the sanitizer build neither compiles the generator nor runs
# it under the sanitizers; each build still packs them with its own pack tool.
SHARED_ASSETS ?=
test: SHARED_ASSETS = $(CURDIR)/$(BUILD_DIR)/src/model_pack/standin-assets

asan: dev-cert
	cmake -S . -B $(ASAN_DIR) $(call generator,$(ASAN_DIR)) -DCMAKE_BUILD_TYPE=Debug -DTALMIRE_WERROR=ON -DTALMIRE_SANITIZE=ON \
	  -DTALMIRE_BUILD_BENCH=OFF "-DTALMIRE_ASSETS_DIR=$(SHARED_ASSETS)" $(CMAKE_COMMON)
	cmake --build $(ASAN_DIR) -j $(JOBS) --target talmire-unit-tests talmire-gtk-tests

# The platform-neutral layers, the pack tools and the unit tests with clang 16
# and LLVM's libc++ (the standard library of macOS), with libc++'s own checks on.
libcxx: deps
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(LIBCXX_DIR) $(call generator,$(LIBCXX_DIR)) -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_CXX_FLAGS=-stdlib=libc++ -D_LIBCPP_ENABLE_ASSERTIONS=1" -DTALMIRE_PLATFORM=none \
	  -DTALMIRE_WERROR=ON -DTALMIRE_BUILD_BENCH=OFF -DTALMIRE_BUILD_FUZZ=OFF -DTALMIRE_BUILD_E2E=OFF \
	  "-DTALMIRE_ASSETS_DIR=$(SHARED_ASSETS)"
	cmake --build $(LIBCXX_DIR) -j $(JOBS)

run: dev
	scripts/run-dev.sh $(BUILD_DIR) $(DEV_CERT_DIR) $(DEV_HOST)

unit-test: dev
	ctest --test-dir $(BUILD_DIR) -L 'unit|configure' --output-on-failure -j $(JOBS)

test: dev asan libcxx
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) -L unit --output-on-failure -j $(JOBS)
	ctest --test-dir $(LIBCXX_DIR) -L unit --output-on-failure -j $(JOBS)

# Builds only what the bench runs, and a baseline of $(BENCH_BASE) (see scripts/bench.sh).
bench: dev-cert
	cmake -S . -B $(BUILD_DIR) $(call generator,$(BUILD_DIR)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALMIRE_WERROR=ON $(CMAKE_COMMON)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target talmire-client talmire-web-extension talmire-bare-webview \
	  talmire-bench-store talmire-pack talmire-gtk-tests
	JOBS=$(JOBS) BENCH_HIDDEN=$(BENCH_HIDDEN) scripts/bench.sh $(BUILD_DIR) $(DEV_CERT_DIR) $(DEV_HOST) $(BENCH_BASE) $(BENCH_ROUNDS)

# The release form (system trust only) as a Debian package in $(RELEASE_DIR).
package: deps
	JOBS=$(JOBS) scripts/package.sh $(RELEASE_DIR) $(GAME_HOST)

# Rewrites what `make test` checks (the test rules.format).
format:
	tests/rules/format_check.py --fix

tidy: dev
	scripts/tidy.sh $(BUILD_DIR)

clean:
	rm -rf build
