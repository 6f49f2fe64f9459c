# The two commands: `make test` and `make run`. Everything else is CMake's.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR ?= $(BUILD_DIR)/demo
DEMO_PARTS ?= 1000

.PHONY: deps configure build test run run-online demo bench tidy format clean check-sanitize check-tsan fuzz package install-user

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

# The Debian package (build/package/dravok-catalog_VERSION_ARCH.deb) and the per-user install
# into ~/.local (scripts/install-user --uninstall removes it; INSTALL_URL names the server).
package: build
	scripts/make-package $(BUILD_DIR)

install-user: build
	scripts/install-user --build $(BUILD_DIR) $(if $(INSTALL_URL),--url "$(INSTALL_URL)")

bench: build
	bench/run-all $(BUILD_DIR)

# clang-tidy with the checks of .clang-tidy over every source of ours; any finding fails.
tidy: configure
	scripts/install-deps tidy
	scripts/tidy $(BUILD_DIR) $(JOBS)

# clang-format 14 over every C++ source of ours, in place, as .clang-format says; ctest's
# house.format fails on any file that differs.
format: deps
	scripts/check-format --fix

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, leak detection on, in
# its own build folder. Any report ends the test that made it, so any report fails the run.
SAN_DIR ?= build-asan
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# intercept_tls_get_addr=0: the leak check of GCC 12's runtime keeps its own list of the dynamic
# TLS blocks of loaded libraries, and on some machines with Debian 12's glibc it reads a block
# that is not there at exit and crashes ("Tracer caught signal 11", seen in one splash test,
# whatever the code under test); without that list it still scans every thread's stack and
# static TLS.
export_san = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
check-sanitize: deps
	cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
	  "-DCMAKE_C_FLAGS=$(SAN_FLAGS) -O1" "-DCMAKE_CXX_FLAGS=$(SAN_FLAGS) -O1" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SAN_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SAN_FLAGS)"
	$(export_san) cmake --build $(SAN_DIR) -j $(JOBS)
	cd $(SAN_DIR) && $(export_san) ctest --output-on-failure -j $(JOBS) --timeout 900

# ThreadSanitizer over the threaded tests. Qt (and cpp-httplib) are not instrumented: calls that
# their own code makes into the sanitizer's interceptors are ignored, and what else lies inside
# Qt is kept out by scripts/tsan.supp, each entry explained there. Our code says the orderings it
# takes from Qt (a blocking queued call, QThread::wait) with locks of its own. .ci/run runs it
# after check-sanitize.
TSAN_DIR ?= build-tsan
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
TSAN_TESTS ?= Scheduler|Connector|EnsureSession|RefServer|RealServer|HandOver|KvorPipe|HostileServer
check-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
	  "-DCMAKE_C_FLAGS=$(TSAN_FLAGS) -O1" "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS) -O1" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(TSAN_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(TSAN_FLAGS)"
	TSAN_OPTIONS=report_bugs=0 cmake --build $(TSAN_DIR) -j $(JOBS) # build steps, not checked
	cd $(TSAN_DIR) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(TSAN_TESTS)'

# libFuzzer over every parser of outside bytes (clang, in its own build folder). Each target runs
# FUZZ_SECONDS on a working copy of its seed corpus (new inputs stay in $(FUZZ_DIR)/corpus);
# a crash or a broken invariant leaves its input in $(FUZZ_DIR)/artifacts and fails the run.
# Add such a file to fuzz/corpus/<target>/ and make test replays it for ever after.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= mo_reader server_replies oem_hash search_words users_file hand_over
FUZZ_CFLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -O1 -g
fuzz: deps
	scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DDRAVOK_FUZZ=ON "-DCMAKE_C_FLAGS=$(FUZZ_CFLAGS)" \
	  "-DCMAKE_CXX_FLAGS=$(FUZZ_CFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target dravok_fuzzers
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/artifacts/$$t || exit 1; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_DIR)/bin/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t/ $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t \
	    || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR)
