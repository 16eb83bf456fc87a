# Orvane: `make run` starts the application, `make test` runs every test,
# `make check-sanitizers` runs the core tests and the fuzzing harnesses under the sanitizers.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test check-sanitizers bench clean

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

bench: build
	./$(BUILD_DIR)/bench/orvane-bench

clean:
	rm -rf $(BUILD_DIR) build-sanitizers
