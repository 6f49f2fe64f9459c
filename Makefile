# The two commands: `make test` and `make run`. Everything else is CMake's.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR ?= $(BUILD_DIR)/demo
DEMO_PARTS ?= 1000

.PHONY: deps configure build test run run-online demo bench tidy clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The demo folder is a program folder: the executable (a copy, never a symlink), the catalogue
# and its pictures. It is made once; delete it to get a fresh one.
demo: build
	@if [ ! -f $(DEMO_DIR)/database.sqb ]; then \
	  echo "Creating the demo catalogue in $(DEMO_DIR)"; \
	  $(BUILD_DIR)/bin/dravok-mkcatalog $(DEMO_DIR) --parts $(DEMO_PARTS); \
	fi
	cp -f $(BUILD_DIR)/bin/dravokcatalog $(DEMO_DIR)/dravokcatalog

run: demo
	cd $(DEMO_DIR) && ./dravokcatalog

# The online path against the reference server, with updates to watch: see README.md.
run-online: build
	DEMO_PARTS=$(DEMO_PARTS) scripts/run-online $(BUILD_DIR)

bench: build
	bench/run-all $(BUILD_DIR)

# clang-tidy with the checks of .clang-tidy over every source of ours; any finding fails.
tidy: configure
	scripts/install-deps tidy
	run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet -warnings-as-errors='*' \
	  '$(CURDIR)/(src|tools|bench|fuzz)/.*\.cpp$$'

clean:
	rm -rf $(BUILD_DIR)
