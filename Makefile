# Varnel: `make run` builds and starts the program, `make test` builds and runs every test.
# Both install whatever is missing first (Debian packages, the IBM Plex fonts).
.PHONY: run test setup
run:
	@sh scripts/run.sh
test:
	@sh scripts/test.sh
setup:
	@sh scripts/setup.sh
