# Two entry points: `make run` and `make test`. Everything else is a step of those.
SHELL := /bin/bash
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# The loopback servers of the tests, the demo and the benchmarks listen on free unprivileged
# ports: the builds made here admit those beside 443. `make host HTTP_TEST_PORTS=` builds as
# for production (README, Build settings).
HTTP_TEST_PORTS ?= 1024-65535
# The client's deployment settings (README, Build settings). The Makefile's builds point them at
# the loopback test services of testing/ (support service, remote-log intake), whose values these
# must match; `make host SUPPORT_SERVER_URL= ...` builds with the repository's empty placeholders.
SUPPORT_SERVER_URL ?= https://support.tamorlink.test:8444/support
SUPPORT_CLIENT_TOKEN ?= 5e1f0c7a9b3d42e8a6c1f0b9d2e4a7c3
REMOTE_LOG_CLIENT_TOKEN ?= pub0f3c9a7e51d84b26a9e0c4d7f1b3a582
REMOTE_LOG_SITE ?= datadoghq.eu
REMOTE_LOG_INTAKE_URL ?= https://logs.tamorlink.test:8445/intake
# The favicon service of web-site entries: the sync fake answers it.
FAVICON_SERVICE_URL ?= https://sync.tamor-sync.test
# The railway maps' tile service and its API key: the local tile service of testing/ and its test key.
RAILWAY_MAP_TILE_URL ?= https://tile-{s}.tamorlink.test:8443
RAILWAY_MAP_API_KEY ?= 7e3a0c5f9b2d4e6a8c1f3b5d7e9a0c2f
# Seconds each fuzz target runs in `make test`; `make fuzz FUZZ_SECONDS=600` for a long run.
FUZZ_SECONDS ?= 5

.PHONY: run test deps client host unit-tests client-tests e2e bench fuzz clean

run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display: make run needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)."; exit 1; fi
	$(MAKE) host
	./testing/demo.sh $(BUILD)/tamorlink

test: host
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_SECONDS)
	cd client && npm test
	cd client && npm run test:layout
	./testing/run-e2e.sh $(BUILD)/tamorlink

deps:
	./scripts/install-deps.sh

# Rebuilt only when the client's sources or installed packages changed (scripts/build-client.sh).
client: deps
	TAMORLINK_SUPPORT_SERVER_URL='$(SUPPORT_SERVER_URL)' TAMORLINK_SUPPORT_CLIENT_TOKEN='$(SUPPORT_CLIENT_TOKEN)' \
	TAMORLINK_REMOTE_LOG_CLIENT_TOKEN='$(REMOTE_LOG_CLIENT_TOKEN)' TAMORLINK_REMOTE_LOG_SITE='$(REMOTE_LOG_SITE)' \
	TAMORLINK_REMOTE_LOG_INTAKE_URL='$(REMOTE_LOG_INTAKE_URL)' TAMORLINK_FAVICON_SERVICE_URL='$(FAVICON_SERVICE_URL)' \
	TAMORLINK_RAILWAY_MAP_TILE_URL='$(RAILWAY_MAP_TILE_URL)' TAMORLINK_RAILWAY_MAP_API_KEY='$(RAILWAY_MAP_API_KEY)' \
	./scripts/build-client.sh

# Configured again only when the flags changed; the build itself reruns CMake when its files change.
CONFIGURE := -DTAMORLINK_HTTP_TEST_PORTS=$(HTTP_TEST_PORTS) $(CMAKE_FLAGS)
host: client
	@if [ ! -f $(BUILD)/CMakeCache.txt ] || [ "$$(cat $(BUILD)/.configured-with 2>/dev/null)" != '$(CONFIGURE)' ]; then \
	  cmake -S . -B $(BUILD) $(CONFIGURE) && echo '$(CONFIGURE)' >$(BUILD)/.configured-with; fi
	cmake --build $(BUILD) -j $(JOBS)

bench: host
	./bench/startup.sh $(BUILD)/tamorlink
	./bench/page-change.sh $(BUILD)/tamorlink
	./bench/transport.sh $(BUILD)/tamorlink
	./bench/documents.sh $(BUILD)/tamorlink
	./bench/sync.sh $(BUILD)/tamorlink
	./bench/ride-recording.sh $(BUILD)/tamorlink
	./bench/track-ride.sh $(BUILD)/tamorlink
	./bench/search.sh $(BUILD)/tamorlink
	./bench/make_run.sh
	./bench/open-copy.sh $(BUILD)

fuzz: deps
	JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-fuzz client/dist
