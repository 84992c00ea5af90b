# Every target sets itself up: missing Debian packages are installed when run as root, and
# otherwise named with the exact apt-get line to run.
NATIVE_PACKAGES := cmake ninja-build g++ unicode-data libncurses-dev libgtest-dev libgmock-dev \
                   libgcrypt20-dev libbenchmark-dev tmux screen libvterm-dev pkgconf bsdutils strace openmpi-bin locales \
                   zstd gettext python3 jq \
                   slurmctld slurmd slurm-client munge libpmix-dev
CLANG_PACKAGES := $(NATIVE_PACKAGES) clang
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix unicode-data wine64 googletest xvfb xauth \
                    bsdutils libgcrypt-mingw-w64-dev gettext python3 jq
AARCH64_PACKAGES := cmake ninja-build g++-aarch64-linux-gnu unicode-data qemu-user googletest \
                    bsdutils dpkg-dev gettext
BENCH_PACKAGES := $(NATIVE_PACKAGES) libssl-dev libsodium-dev openssl e2fsprogs openssh-server \
                  openssh-client sshfs fsmark
FUZZ_PACKAGES := cmake ninja-build clang libclang-rt-dev unicode-data libncurses-dev libgcrypt20-dev \
                 gettext
PACKAGE_CHECK_PACKAGES := $(NATIVE_PACKAGES) help2man dpkg-dev file lintian man-db binutils

.PHONY: run test clang-test sanitize-test tsan-test windows-test aarch64-test bench fuzz \
        package-check format clean

run:
	@scripts/need-packages $(NATIVE_PACKAGES)
	cmake --preset native >/dev/null
	cmake --build --preset native --target wenjian
	./build/app/wenjian

test:
	@scripts/need-packages $(NATIVE_PACKAGES)
	cmake --preset native
	cmake --build --preset native
	ctest --preset native

clang-test:
	@scripts/need-packages $(CLANG_PACKAGES)
	cmake --preset clang
	cmake --build --preset clang
	ctest --preset clang

sanitize-test:
	@scripts/need-packages $(NATIVE_PACKAGES)
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Only the programs whose tests use threads; the preset runs the tests named for threads.
tsan-test:
	@scripts/need-packages $(NATIVE_PACKAGES)
	cmake --preset tsan
	cmake --build --preset tsan --target jami_cipher_tests jami_files_tests folders_real_tests \
	                                   folders_manifest_tests platform_console_owner_tests
	ctest --preset tsan

windows-test:
	@scripts/need-packages $(WINDOWS_PACKAGES)
	cmake --preset windows
	cmake --build --preset windows
	ctest --preset windows

aarch64-test:
	@scripts/need-packages $(AARCH64_PACKAGES)
	scripts/aarch64-libraries build-aarch64/libraries
	cmake --preset aarch64
	cmake --build --preset aarch64
	ctest --preset aarch64

bench:
	@scripts/need-packages $(BENCH_PACKAGES)
	cmake --preset bench
	cmake --build --preset bench
	bench/run build-bench

fuzz:
	@scripts/need-packages $(FUZZ_PACKAGES)
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run build-fuzz $(or $(FUZZ_SECONDS),60)

# Installs, packages and uses what a user gets; as root the .deb is installed and removed again.
package-check:
	@scripts/need-packages $(PACKAGE_CHECK_PACKAGES)
	scripts/package-check

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' gongjv/include/gongjv)

clean:
	rm -rf build build-clang build-sanitize build-tsan build-windows build-aarch64 build-bench build-fuzz
