# Shortcuts for people who have make; quillory.sh does the work and needs only bash.
.PHONY: run test asan bench fuzz package

run:
	./quillory.sh run

test:
	./quillory.sh test

asan:
	./quillory.sh asan

bench:
	./quillory.sh bench

fuzz:
	./quillory.sh fuzz $(FUZZ_TARGET) $(FUZZ_SECONDS)

package:
	./quillory.sh package
