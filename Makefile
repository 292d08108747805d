# make run: install what is missing, build, start the standalone program.
# make test: install what is missing, build, run every test.
# make fuzz: build the fuzz harnesses (clang, ASan, UBSan) into build-fuzz/.
# make fuzz-run: run every harness at once for FUZZ_SECONDS (600) seconds each.
# make sanitize: build the tests with ASan+UBSan and with TSan and run them under each.
# make test-loaded: run the suite LOADED_PASSES (5) times in a row on a fully loaded machine.
.PHONY: setup run test fuzz fuzz-run sanitize test-loaded

LOADED_PASSES ?= 5

FUZZ_SECONDS ?= 600

setup:
	./scripts/setup.sh

run: setup
	./build/Vendaro_artefacts/Release/Standalone/Vendaro

test: setup
	cd build && ctest --output-on-failure

fuzz:
	./scripts/fuzz.sh build

fuzz-run: fuzz
	./scripts/fuzz.sh run $(FUZZ_SECONDS)

sanitize:
	./scripts/sanitize.sh

test-loaded: setup
	./scripts/loaded-test.sh $(LOADED_PASSES)
