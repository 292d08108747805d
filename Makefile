# make run: install what is missing, build, start the standalone program.
# make test: install what is missing, build, run every test.
.PHONY: setup run test

setup:
	./scripts/setup.sh

run: setup
	./build/Vendaro_artefacts/Release/Standalone/Vendaro

test: setup
	cd build && ctest --output-on-failure
