# Thin wrapper: every target installs what is missing, configures and builds first.
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CLANG_BUILD ?= build-clang
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Benchmarks that read files run their cases in a random order, repeated, so the file cache and a
# busy machine weigh on every case alike.
INTERLEAVED = --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

.PHONY: deps web-deps configure build play test test-asan compile-clang fuzz bench levels-report web web-test clean

deps:
	@bash scripts/install-deps

# Configures once, and again whenever flags are given (cheap when they have not changed).
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/app/bullion-dash

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DBD_SANITIZE=ON -DBD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The content loaders under libFuzzer for FUZZ_SECONDS (see docs/fuzzing.md).
fuzz: deps
	@bash scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DBD_FUZZ=ON -DBD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target content_fuzz -j $(JOBS)
	python3 fuzz/seed-corpus.py $(FUZZ_BUILD)/fuzz/seeds
	mkdir -p $(FUZZ_BUILD)/fuzz/corpus
	$(FUZZ_BUILD)/fuzz/content_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -dict=fuzz/content.dict \
	  -artifact_prefix=$(FUZZ_BUILD)/fuzz/ $(FUZZ_BUILD)/fuzz/corpus $(FUZZ_BUILD)/fuzz/seeds

# The engine, the game and the app compiled by clang (unoptimised: the point is that it compiles).
compile-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DBD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS) --target bullion-dash

bench: build
	cmake --build $(BUILD) --target bench_all -j $(JOBS)
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 $$(case $$b in *_content_load|*_level_build) echo $(INTERLEAVED);; esac); done
	@echo "== a whole level's frames" && python3 tools/frame-stats/level_frames.py --app $(BUILD)/app/bullion-dash --level 20 --runs 5

# Every level played by the self-playing strategies: the table, docs/levels.md and its chart.
levels-report: build
	python3 tools/level-gen/level_report.py --app $(BUILD)/app/bullion-dash --jobs $(shell n=$$(nproc); echo $$(( n < 8 ? n : 8 )))

web-deps:
	@bash scripts/install-deps web

# emscripten's JavaScript tools find their node modules (acorn) in Debian's folder.
web web-test: export NODE_PATH = /usr/share/nodejs

# The game as a web site in $(WEB_BUILD)/site; the wasm libraries are built once per machine.
web: web-deps
	bash scripts/configure-web $(WEB_BUILD)
	cmake --build $(WEB_BUILD) --target bullion-dash -j $(JOBS)
	@bash scripts/site-size $(WEB_BUILD)/site

# The site played in headless Chromium as a phone, then the suites under node.
web-test: web
	node --experimental-websocket --no-warnings=ExperimentalWarning web/test/play.mjs $(WEB_BUILD)/site $(WEB_BUILD)/web-test
	cmake --build $(WEB_BUILD) -j $(JOBS)
	cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS) $(WEB_CTEST_FLAGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
