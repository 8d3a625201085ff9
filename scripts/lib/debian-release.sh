# The tools the scripts take from each Debian release they know, chosen here and nowhere
# else. Source after common.sh. Sets:
#   debian_version   the machine's release (12, 13) and debian_codename its name
#   llvm_version     clang, lld and llvm (16 or newer): build the ARM64 DLL, and windres
#                    for the ARM64 Scintilla; the newest the release has
#   qemu_suite       the suite whose qemu-user (10 or newer) gives the user-mode emulators:
#                    the release's own where it is new enough, else its backports suite
#   other_release    the other release (13 on 12, 12 on 13), whose container CI tests too
#   release_packages what this release packages apart that the others have built in:
#                    Debian 13 puts OpenSSL's legacy provider, which opens PKCS#12 files
#                    with the RC2-40 encryption of older Windows exports, in a package of
#                    its own
# and exports TAMREL_LLVM_BIN, where the toolchain files find clang, lld and llvm.
#
# The same on every release, so that both test the same things:
#   scite_suite      Debian 12's scite source, whose Scintilla (scite_version) the tests
#                    build. Debian 13's source packages are not served by every archive.
#   wine_arm64_suite Debian 12's arm64 Wine 8.0, which runs under qemu-aarch64 in its own
#                    root: Debian 13's Wine 10 there takes more than 7 minutes to make a prefix
#                    (Wine 8: about 20 s).
# Each release's own, whatever its version: osslsigncode, which signs the DLLs of a release
# (Debian 12: 2.5; 13: 2.9), and OpenSSL's PKCS#11 engine (libp11), through which both
# reach a key on a token, finding the engine by its name. Both sign reproducibly with a fixed
# signing time; their signatures differ in their bytes, like the two releases' compilers'
# DLLs.
# The published zips are built on Debian 12 (see the README).

scite_suite=bookworm
scite_version=5.3.3
wine_arm64_suite=bookworm

# The machine's release, or the one a root of another release was made from.
debian_version=$(. /etc/os-release && echo "${VERSION_ID:-}")
debian_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

case "$debian_version" in
    12)
        llvm_version=16
        qemu_suite=bookworm-backports # bookworm's own qemu 7.2 is about 200 times slower and crashes
        other_release=13
        release_packages=()
        ;;
    13)
        llvm_version=19
        qemu_suite=trixie
        other_release=12
        release_packages=(openssl-provider-legacy)
        ;;
    *)
        fail "choosing the tools for $(. /etc/os-release && echo "${PRETTY_NAME:-this system}")" "" \
            "the scripts know Debian 12 and 13. Another release needs, from its own archive: clang, lld and llvm 16 or newer; MinGW-w64 (g++-mingw-w64-i686-posix, g++-mingw-w64-x86-64-posix); Wine with wine32:i386; qemu-user 10 or newer (its own or its backports suite); xvfb, cmake 3.25 or newer, googletest, npm. Add it to scripts/lib/debian-release.sh with those choices"
        ;;
esac

export TAMREL_LLVM_BIN=/usr/lib/llvm-$llvm_version/bin
