# How Wine runs each architecture's programs on this machine. Every script that starts Wine
# asks here; nothing else decides.
#
#   x86    Debian's 32-bit Wine loader: natively where the kernel runs 32-bit programs, else
#          under qemu's user-mode i386 emulator. Wine starts every process of a kind as
#          `<its folder>/wine-preloader <its folder>/wine ARGS`, so a folder holding copies of
#          the loaders and a `wine-preloader` that runs the emulator routes each 32-bit
#          process, children included, through it; nothing is installed or registered.
#   x64    Debian's 64-bit loader, called directly: Debian's `wine` command always takes the
#          32-bit loader when it is installed. x86 and x64 share one Wine prefix.
#   arm64  Debian's arm64 Wine, unpacked from its packages into a root in the cache (it
#          cannot be installed beside the amd64 one), under qemu's user-mode aarch64
#          emulator with that root as its library prefix. Wine re-executes itself for every
#          process, so this needs a binfmt_misc handler for aarch64 programs, registered when
#          there is none: it captures only aarch64 programs, which nothing else on an x86
#          machine runs. A prefix of its own, with a drive T: for the project's folder: the
#          emulator's library prefix also answers for / itself, so drive Z: finds nothing.
#
# The emulators come from the machine's own Debian archive, from the suite that
# debian-release.sh names (qemu 10).
# TAMREL_WINE32=native or TAMREL_WINE32=emulated forces a way for x86; unset, the emulator is
# taken only where the 32-bit loader fails with "Exec format error".
#
# Source after common.sh. Then:
#   wine_prepare ARCH        makes ARCH's way ready (cached) and exports WINELOADER and what the
#                            emulator needs; sets wine_server. The prefix is a session's
#                            (wine-session.sh)
#   wine_prefix_arch ARCH    prints the architecture whose programs set up and serve ARCH's
#                            prefix: x64 for the prefix x86 and x64 share, arm64 for its own
#   wine_command ARCH        sets the array wine_words: what starts a program of ARCH
#   wine_windows_path ARCH P prints the Windows path of the file or folder P for ARCH's programs
#   wine_emulator ARCH       prints the emulator's name and version, or nothing for native runs
#   wine_describe ARCH       prints one line for people: how programs of ARCH run here

source "$(dirname "${BASH_SOURCE[0]}")/private-apt.sh"
source "$(dirname "${BASH_SOURCE[0]}")/binfmt.sh"

wine_bin=/usr/lib/wine
wine_arm64_root="$TAMREL_CACHE/wine-arm64"
wine_emulators="$TAMREL_CACHE/emulators"
wine_project=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

wine_decide() {
    case "${TAMREL_WINE32:-}" in
        native | emulated) ;;
        "")
            local output status=0
            output=$("$wine_bin/wine" --version 2>&1) || status=$?
            if [ "$status" -eq 0 ]; then
                TAMREL_WINE32=native
            elif [ "$status" -eq 126 ] || grep -q "Exec format error" <<<"$output"; then
                TAMREL_WINE32=emulated
            else
                fail "starting Wine's 32-bit loader $wine_bin/wine (status $status: $output)" "" \
                    "install Wine with its 32-bit part (bash scripts/setup.sh does), then run again"
            fi
            ;;
        *)
            fail "reading TAMREL_WINE32=$TAMREL_WINE32" "" \
                "set TAMREL_WINE32 to native or emulated, or leave it unset to let the machine decide"
            ;;
    esac
    export TAMREL_WINE32
}

# The folder whose loaders start ARCH's Wine processes.
wine_loader_folder() {
    if [ "$1" = arm64 ]; then
        echo "$wine_arm64_root/usr/lib/wine"
    elif [ "$TAMREL_WINE32" = emulated ]; then
        echo "$TAMREL_WINE_EMULATED_ROOT/lib/wine"
    else
        echo "$wine_bin"
    fi
}

# Unpacks qemu's user-mode emulators for i386 and aarch64 from qemu-user into the cache.
wine_fetch_emulators() {
    [ -x "$wine_emulators/qemu-i386" ] && [ -x "$wine_emulators/qemu-aarch64" ] && return
    echo "$script_name: fetching qemu's user-mode emulators from $qemu_suite (once)"
    private_apt_prepare qemu deb "$qemu_suite"
    local download="$TAMREL_CACHE/downloads/qemu-user"
    rm -rf "$download" && mkdir -p "$download" "$wine_emulators"
    (cd "$download" && logged qemu-download private_apt qemu download qemu-user) ||
        fail "downloading qemu-user from $qemu_suite" "$(log_of qemu-download)" \
            "check the network and that the machine's Debian archive serves $qemu_suite"
    dpkg-deb -x "$download"/qemu-user_*.deb "$download/root"
    local name
    for name in qemu-i386 qemu-aarch64; do
        cp "$download/root/usr/bin/$name" "$wine_emulators/$name.new"
        mv "$wine_emulators/$name.new" "$wine_emulators/$name"
    done
    rm -rf "$download"
}

# The folder of the emulated x86 way, named by the loaders and the emulator it holds: a Wine
# update makes a new one, and runs at once share it. Exports TAMREL_WINE_EMULATED_ROOT.
wine_make_emulated_root() {
    local key root making
    key=$(cat "$wine_bin/wine" "$wine_bin/wine64" "$wine_emulators/qemu-i386" | sha256sum | cut -c1-16)
    root="$TAMREL_CACHE/wine-emulated/$key"
    export TAMREL_WINE_EMULATED_ROOT=$root
    [ -d "$root" ] && return
    mkdir -p "$TAMREL_CACHE/wine-emulated"
    making=$(mktemp -d "$TAMREL_CACHE/wine-emulated/.making.XXXXXX")
    local lib="$making/lib"
    mkdir -p "$lib/wine" "$making/share"
    # Copies, not links: a loader finds its libraries relative to the path it was started as.
    cp "$wine_bin/wine" "$wine_bin/wine64" "$lib/wine/"
    ln -s "$wine_bin/wineserver" "$lib/wine/wineserver"
    ln -s /usr/lib/i386-linux-gnu "$lib/i386-linux-gnu"
    ln -s /usr/lib/x86_64-linux-gnu "$lib/x86_64-linux-gnu"
    ln -s /usr/share/wine "$making/share/wine"
    printf '#!/bin/sh\n# Wine starts each 32-bit process through here.\nexec "%s" "$@"\n' \
        "$wine_emulators/qemu-i386" >"$lib/wine/wine-preloader"
    chmod +x "$lib/wine/wine-preloader"
    # Another run may have made the same at the same time: its folder stands, this one goes.
    mv -T "$making" "$root" 2>/dev/null || rm -rf "$making"
}

# Debian's arm64 Wine with everything it needs, unpacked into a root of its own.
wine_make_arm64_root() {
    [ -f "$wine_arm64_root/.complete" ] && return
    echo "$script_name: fetching Debian's arm64 Wine from $wine_arm64_suite into the cache (once, about 70 MB)"
    private_apt_prepare arm64 deb "$wine_arm64_suite" arm64
    local archives
    archives="$(private_apt_dir arm64)/cache/archives"
    logged wine-arm64-download private_apt arm64 install --download-only --no-install-recommends \
        wine64 libwine ||
        fail "downloading Debian's arm64 Wine packages" "$(log_of wine-arm64-download)" \
            "check the network and that the machine's Debian archive serves arm64 packages"
    rm -rf "$wine_arm64_root" && mkdir -p "$wine_arm64_root"
    local package
    for package in "$archives"/*.deb; do
        dpkg-deb -x "$package" "$wine_arm64_root"
    done
    rm -f "$archives"/*.deb
    # The root's wineserver command would start the machine's amd64 server, which serves no
    # arm64 processes: start the root's own under the emulator.
    printf '#!/bin/sh\nexec "%s" -L "%s" "%s/usr/lib/wine/wineserver64" -p0 "$@"\n' \
        "$wine_emulators/qemu-aarch64" "$wine_arm64_root" "$wine_arm64_root" \
        >"$wine_arm64_root/usr/lib/wine/wineserver"
    chmod +x "$wine_arm64_root/usr/lib/wine/wineserver"
    touch "$wine_arm64_root/.complete"
}

wine_register_aarch64() {
    local binfmt=/proc/sys/fs/binfmt_misc
    if [ ! -e "$binfmt/register" ] && ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
        # A container without the right to mount sees no binfmt_misc, yet the machine's handlers
        # serve its programs too: the first start of the arm64 Wine tells whether one does.
        [ "${TAMREL_IN_CONTAINER:-}" = 1 ] && return
        fail "mounting binfmt_misc for aarch64 programs" "" "run as root, on a kernel with binfmt_misc"
    fi
    # Any enabled handler for aarch64 programs will do.
    aarch64_handler_enabled && return
    printf ':tamrel-aarch64:M::%s:%s:%s:F\n' "$aarch64_magic" "$aarch64_mask" \
        "$wine_emulators/qemu-aarch64" >"$binfmt/register" 2>/dev/null ||
        fail "registering a binfmt_misc handler for aarch64 programs" "" "run as root"
}

# What to do when no aarch64 handler lets the arm64 Wine start.
wine_aarch64_todo() {
    if [ "${TAMREL_IN_CONTAINER:-}" = 1 ]; then
        echo "no binfmt_misc handler for aarch64 programs reaches this container. Give the machine one: run the container script once with --register-aarch64, which registers the project's own until the machine restarts, or install qemu-user-static with binfmt-support on the machine; then run again"
    else
        echo "remove $wine_arm64_root to fetch it anew; check that binfmt_misc has an aarch64 handler (ls /proc/sys/fs/binfmt_misc)"
    fi
}

wine_prepare() {
    local arch=$1
    wine_decide
    case "$arch" in
        x86 | x64)
            if [ "$TAMREL_WINE32" = emulated ]; then
                cache_lock wine-tools "fetching qemu's emulators"
                wine_fetch_emulators
                wine_make_emulated_root
                cache_unlock wine-tools
                local loader="$TAMREL_WINE_EMULATED_ROOT/lib/wine"
                logged wine32-emulated "$loader/wine-preloader" "$loader/wine" --version ||
                    fail "running Wine's 32-bit loader under the i386 emulator" \
                        "$(log_of wine32-emulated)" \
                        "this machine runs 32-bit programs neither natively nor through qemu-i386; x86 cannot be tested here"
            fi
            ;;
        arm64)
            cache_lock wine-tools "fetching qemu's emulators and Debian's arm64 Wine"
            wine_fetch_emulators
            wine_make_arm64_root
            wine_register_aarch64
            cache_unlock wine-tools
            export QEMU_LD_PREFIX="$wine_arm64_root"
            logged wine-arm64 "$(wine_loader_folder arm64)/wine64" --version ||
                fail "running Debian's arm64 Wine under the aarch64 emulator" "$(log_of wine-arm64)" \
                    "$(wine_aarch64_todo)"
            ;;
        *) fail "choosing a Wine for architecture '$arch'" "" "use x86, x64 or arm64" ;;
    esac
    export WINELOADER
    WINELOADER="$(wine_loader_folder "$arch")/wine64"
    wine_server="$(wine_loader_folder "$arch")/wineserver"
}

wine_prefix_arch() {
    if [ "$1" = arm64 ]; then echo arm64; else echo x64; fi
}

wine_command() {
    local folder
    folder=$(wine_loader_folder "$1")
    case "$1" in
        x86)
            if [ "$TAMREL_WINE32" = emulated ]; then
                wine_words=("$folder/wine-preloader" "$folder/wine")
            else
                wine_words=("$folder/wine")
            fi
            ;;
        x64 | arm64) wine_words=("$folder/wine64") ;;
        *) fail "choosing a Wine for architecture '$1'" "" "use x86, x64 or arm64" ;;
    esac
}

# Gives an arm64 prefix its drive T: for the project's folder (see above).
wine_map_project_drive() {
    ln -sfn "$wine_project" "$WINEPREFIX/dosdevices/t:"
}

wine_windows_path() {
    local arch=$1 path
    path=$(realpath -m "$2")
    if [ "$arch" = arm64 ]; then
        case "$path" in
            "$wine_project"/*) path="T:/${path#"$wine_project"/}" ;;
            *) fail "finding $path on drive T:" "" "keep the files an arm64 program opens inside $wine_project" ;;
        esac
    else
        path="Z:$path"
    fi
    echo "${path//\//\\}"
}

wine_emulator() {
    case "$1" in
        x86) [ "$TAMREL_WINE32" = emulated ] && "$wine_emulators/qemu-i386" --version | sed -n '1s/ version / /p' ;;
        arm64) "$wine_emulators/qemu-aarch64" --version | sed -n '1s/ version / /p' ;;
    esac
    return 0
}

wine_describe() {
    local emulator
    emulator=$(wine_emulator "$1")
    case "$1" in
        x86)
            if [ -n "$emulator" ]; then
                echo "x86 runs under the emulator $emulator (TAMREL_WINE32=emulated: the kernel refuses 32-bit programs, or it was asked for)"
            else
                echo "x86 runs natively (TAMREL_WINE32=native)"
            fi
            ;;
        x64) echo "x64 runs natively (64-bit loader)" ;;
        arm64) echo "arm64 runs Debian's arm64 Wine under the emulator $emulator" ;;
    esac
}
