# How Wine runs each architecture's programs on this machine. Every script that starts Wine
# asks here; nothing else decides.
#
#   x86  Debian's 32-bit Wine loader: natively where the kernel runs 32-bit programs, else
#        under qemu's user-mode i386 emulator. The emulator comes from the backports suite of
#        the machine's own Debian archive and is kept in the cache; nothing is installed or
#        registered on the machine. Wine starts every process of a kind as
#        `<its folder>/wine-preloader <its folder>/wine ARGS`, so a folder holding copies of
#        the loaders and a `wine-preloader` that runs the emulator routes each 32-bit
#        process, children included, through it.
#   x64  Debian's 64-bit loader, called directly: Debian's `wine` command always takes the
#        32-bit loader when it is installed.
#
# TAMREL_WINE32=native or TAMREL_WINE32=emulated forces a way for x86; unset, the emulator is
# taken only where the 32-bit loader fails with "Exec format error".
#
# Source after common.sh and private-apt.sh. Then:
#   wine_decide           settles TAMREL_WINE32 (exported, so children ask no more)
#   wine_prepare          makes the chosen way ready (cached) and sets WINEPREFIX, WINELOADER
#   wine_command ARCH     sets the array wine_words: what starts a program of ARCH
#   wine_emulator ARCH    prints the emulator's name and version, or nothing for native runs
#   wine_describe ARCH    prints one line for people: how programs of ARCH run here

wine_bin=/usr/lib/wine
wine_emulated_root="$TAMREL_CACHE/wine-emulated"
wine_emulators="$TAMREL_CACHE/emulators"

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

# The folder whose loaders start Wine's processes.
wine_loader_folder() {
    if [ "$TAMREL_WINE32" = emulated ]; then
        echo "$wine_emulated_root/lib/wine"
    else
        echo "$wine_bin"
    fi
}

# Unpacks one emulator binary from the backports suite's qemu-user into the cache.
wine_fetch_emulator() {
    local name=$1
    [ -x "$wine_emulators/$name" ] && return
    echo "$script_name: fetching qemu's $name from the backports suite (once)"
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    private_apt_prepare backports deb "$codename-backports"
    local download="$TAMREL_CACHE/downloads/qemu-user"
    rm -rf "$download" && mkdir -p "$download" "$wine_emulators"
    (cd "$download" && logged qemu-download private_apt backports download qemu-user) ||
        fail "downloading qemu-user from $codename-backports" "$(log_of qemu-download)" \
            "check the network and that the machine's Debian archive serves $codename-backports"
    dpkg-deb -x "$download"/qemu-user_*.deb "$download/root"
    cp "$download/root/usr/bin/$name" "$wine_emulators/$name.new"
    mv "$wine_emulators/$name.new" "$wine_emulators/$name"
    rm -rf "$download"
}

# The folder of the emulated way, made anew each time so that it follows Wine's updates.
wine_make_emulated_root() {
    local lib="$wine_emulated_root/lib"
    rm -rf "$wine_emulated_root"
    mkdir -p "$lib/wine" "$wine_emulated_root/share"
    # Copies, not links: a loader finds its libraries relative to the path it was started as.
    cp "$wine_bin/wine" "$wine_bin/wine64" "$lib/wine/"
    ln -s "$wine_bin/wineserver" "$lib/wine/wineserver"
    ln -s /usr/lib/i386-linux-gnu "$lib/i386-linux-gnu"
    ln -s /usr/lib/x86_64-linux-gnu "$lib/x86_64-linux-gnu"
    ln -s /usr/share/wine "$wine_emulated_root/share/wine"
    printf '#!/bin/sh\n# Wine starts each 32-bit process through here.\nexec "%s" "$@"\n' \
        "$wine_emulators/qemu-i386" >"$lib/wine/wine-preloader"
    chmod +x "$lib/wine/wine-preloader"
}

wine_prepare() {
    wine_decide
    if [ "$TAMREL_WINE32" = emulated ]; then
        wine_fetch_emulator qemu-i386
        wine_make_emulated_root
        local loader="$wine_emulated_root/lib/wine"
        logged wine32-emulated "$loader/wine-preloader" "$loader/wine" --version ||
            fail "running Wine's 32-bit loader under the i386 emulator" "$(log_of wine32-emulated)" \
                "this machine runs 32-bit programs neither natively nor through qemu-i386; x86 cannot be tested here"
    fi
    export WINEPREFIX="$TAMREL_CACHE/wine-prefix"
    export WINELOADER
    WINELOADER="$(wine_loader_folder)/wine64"
}

wine_command() {
    local arch=$1 folder
    folder=$(wine_loader_folder)
    case "$arch" in
        x86)
            if [ "$TAMREL_WINE32" = emulated ]; then
                wine_words=("$folder/wine-preloader" "$folder/wine")
            else
                wine_words=("$folder/wine")
            fi
            ;;
        x64) wine_words=("$folder/wine64") ;;
        *) fail "choosing a Wine for architecture '$arch'" "" "use x86 or x64" ;;
    esac
}

wine_emulator() {
    if [ "$1" = x86 ] && [ "$TAMREL_WINE32" = emulated ]; then
        "$wine_emulators/qemu-i386" --version | sed -n '1s/ version / /p'
    fi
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
    esac
}
