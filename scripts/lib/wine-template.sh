# The Wine prefixes that sessions start from (wine-session.sh): one template for each kind of
# prefix (x86 and x64 share one, arm64 has its own), made once in the cache and made anew when
# Wine changes, and the copies a session takes of it. A copy's Windows images are hard links to
# the template's, which Wine only reads: the copy's Wine never updates them (its
# .update-timestamp says "disable"). Its registry and every other file are its own: 0.05 s and
# no space, where a whole copy of the 1.3 GB prefix took 5.6 s.
#
# Source after wine-arch.sh. Then:
#   wine_template ARCH               prints the template prefix of ARCH's kind
#   wine_template_ready ARCH         makes it, or anew when another Wine made it
#   wine_copy_prefix TEMPLATE COPY   makes a session's copy of it
#   wine_server_of ARCH              prints the wineserver of ARCH's prefixes
#   wine_remove_server_folder PREFIX removes the folder a stopped server of PREFIX left

wine_template() {
    if [ "$1" = arm64 ]; then echo "$TAMREL_CACHE/wine-prefix-arm64"; else echo "$TAMREL_CACHE/wine-prefix"; fi
}

# What a template prefix was made by: the Wine whose wine.inf, the file Wine sets a prefix up
# from, has this path and date. A template made by another is made anew.
wine_template_maker() {
    local inf=/usr/share/wine/wine.inf
    [ "$1" != arm64 ] || inf="$wine_arm64_root/usr/share/wine/wine.inf"
    echo "$inf $(stat -c %Y "$inf")"
}

wine_template_current() {
    local template
    template=$(wine_template "$1")
    [ -f "$template/system.reg" ] &&
        [ "$(cat "$template/.made-by" 2>/dev/null)" = "$(wine_template_maker "$1")" ]
}

wine_template_ready() {
    local arch=$1 template prefix_arch
    wine_template_current "$arch" && return
    template=$(wine_template "$arch")
    prefix_arch=$(wine_prefix_arch "$arch")
    cache_lock "wine-prefix-$prefix_arch" "making the Wine prefix for $prefix_arch"
    if ! wine_template_current "$arch"; then
        if [ -d "$template" ]; then
            echo "$script_name: making the Wine prefix for $arch anew, for the Wine installed now (about 20 s, once)"
        else
            echo "$script_name: creating the Wine prefix for $arch (about 20 s, once)"
        fi
        local making="$template.making"
        rm -rf "$making" "$template.failed"
        wine_command "$prefix_arch"
        create_prefix() {
            WINEPREFIX=$making "${wine_words[@]}" wineboot -i &&
                # Without a window manager Wine pauses after every closed window unless it manages none.
                WINEPREFIX=$making "${wine_words[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
                WINEPREFIX=$making "$wine_server" -w
        }
        # Its wineserver, which outlives wineboot for a few seconds, must not hold the lock.
        if ! logged "wine-prefix-$prefix_arch" without_cache_locks create_prefix; then
            mv "$making" "$template.failed" 2>/dev/null || true
            fail "creating the Wine prefix $template" "$(log_of "wine-prefix-$prefix_arch")" \
                "look at the log; the half-made prefix was moved to $template.failed; run again to retry"
        fi
        wine_remove_server_folder "$making"
        wine_template_maker "$arch" >"$making/.made-by"
        # Sessions opened before keep their copies: theirs are links to the old files.
        rm -rf "$template.old" && { [ ! -d "$template" ] || mv "$template" "$template.old"; }
        mv "$making" "$template" && rm -rf "$template.old"
    fi
    cache_unlock "wine-prefix-$prefix_arch"
}

# The wineserver that serves the prefixes of ARCH's kind.
wine_server_of() {
    if [ "$1" = arm64 ]; then echo "$wine_arm64_root/usr/lib/wine/wineserver"; else echo "$wine_bin/wineserver"; fi
}

# Debian's Wine keeps each prefix's server socket in a folder of its own under /tmp, whose name
# the prefix's file wineserver holds; the server leaves it when it stops. Removes it, and the
# file, once the prefix's server has stopped.
#   wine_remove_server_folder PREFIX
wine_remove_server_folder() {
    local name
    name=$(cat "$1/wineserver" 2>/dev/null) || return 0
    rm -f "$1/wineserver"
    [[ $name =~ ^wine-[A-Za-z0-9]{6}$ ]] || return 0
    rm -rf "${TMPDIR:-/tmp}/$name"
}

# A copy of the template prefix: Windows images linked, every other file copied.
#   wine_copy_prefix TEMPLATE COPY
wine_copy_prefix() {
    local template=$1 copy=$2
    if ! cp -a --link "$template" "$copy" 2>/dev/null; then
        rm -rf "$copy"
        cp -a "$template" "$copy" || return 1
    fi
    find "$copy" -type f -links +1 ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' \
        -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' \
        -o -iname '*.ds' -o -iname '*.tlb' -o -iname '*.nls' -o -iname '*.msstyles' \) \
        -exec sh -c 'for file; do cp -p "$file" "$file.own" && mv -f "$file.own" "$file"; done' sh {} + &&
        echo disable >"$copy/.update-timestamp" &&
        # Its server's folder of its own, which Wine makes at the first start.
        rm -f "$copy/wineserver"
}
