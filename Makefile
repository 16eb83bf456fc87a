# Orvane: `make run` starts the application, `make test` runs every test,
# `make check-sanitizers` runs the core tests and the fuzzing harnesses under the sanitizers,
# `make check-windows` builds the core, orvane-cli and the core tests for Windows and runs them
# under Wine,
# `make package` builds the Debian package (in build-package/, without the tests).
BUILD_DIR ?= build
PACKAGE_DIR ?= build-package
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test check-sanitizers check-windows bench package clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/orvane

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

check-sanitizers: deps
	@JOBS=$(JOBS) ./scripts/check-sanitizers.sh

# Compares orvane-cli.exe with the Linux orvane-cli of $(BUILD_DIR): built first.
check-windows: build
	@JOBS=$(JOBS) BUILD_DIR=$(BUILD_DIR) ./scripts/check-windows.sh

bench: build
	./$(BUILD_DIR)/bench/orvane-bench

# Installed under /usr; the package's dependencies are read off the programs by dpkg-shlibdeps.
package: deps
	@cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(PACKAGE_DIR) -j $(JOBS)
	@cd $(PACKAGE_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-sanitizers build-windows $(PACKAGE_DIR)
