# Prints the machine's own Debian archive entries, read from apt's sources (deb822 .sources
# stanzas and one-line .list entries alike), as deb822 stanzas for an apt configuration of
# the project's own. So packages come from the machine's own mirror, and no archive address
# is written into the repository.
#   -v types=deb|deb-src   the kind of entry to print
#   -v suite=NAME          replaces the suites; keeps only the main archive, the only one that
#                          has suites such as backports (optional)
#   -v from=NAME -v to=NAME  puts release TO in place of release FROM in every suite, for
#                          a root of another release (bookworm-updates becomes trixie-updates)
# Other archives (third-party repositories) and disabled entries are left out.

function keep(uris, signedBy) {
    return uris ~ /\/debian(-security)?\/?([ \t]|$)/ || signedBy ~ /debian-archive-keyring/
}

function emit(uris, suites, components, signedBy) {
    if (!keep(uris, signedBy)) return
    if (suite != "") {
        if (uris !~ /\/debian\/?([ \t]|$)/) return
        suites = suite
    }
    if (from != "") {
        count = split(suites, list, /[ \t]+/)
        suites = ""
        for (i = 1; i <= count; i++) {
            if (list[i] == "") continue
            sub("^" from, to, list[i])
            suites = suites (suites == "" ? "" : " ") list[i]
        }
    }
    stanza = sprintf("Types: %s\nURIs: %s\nSuites: %s\nComponents: %s\n", types, uris, suites,
                     components)
    if (signedBy != "") stanza = stanza sprintf("Signed-By: %s\n", signedBy)
    # The same archive listed twice (say in sources.list and a .sources file) is printed once.
    if (!(stanza in printed)) printf "%s\n", stanza
    printed[stanza] = 1
}

function field(line) {
    sub(/^[^:]*:[ \t]*/, "", line)
    return line
}

function flushStanza() {
    if (stanzaTypes ~ /(^|[ \t])deb([ \t]|$)/ && enabled)
        emit(stanzaUris, stanzaSuites, stanzaComponents, stanzaSignedBy)
    stanzaTypes = stanzaUris = stanzaSuites = stanzaComponents = stanzaSignedBy = ""
    enabled = 1
}

BEGIN { enabled = 1 }
FNR == 1 { flushStanza(); deb822 = FILENAME ~ /\.sources$/ }

deb822 && /^[ \t]*$/ { flushStanza(); next }
deb822 && /^Types:/ { stanzaTypes = field($0); next }
deb822 && /^URIs:/ { stanzaUris = field($0); next }
deb822 && /^Suites:/ { stanzaSuites = field($0); next }
deb822 && /^Components:/ { stanzaComponents = field($0); next }
deb822 && /^Signed-By:/ { stanzaSignedBy = field($0); next }
deb822 && /^Enabled:[ \t]*no/ { enabled = 0; next }
deb822 { next }

# deb [option=value ...] URI SUITE COMPONENT...
/^deb[ \t]/ {
    line = $0
    sub(/^deb[ \t]+/, "", line)
    signedBy = ""
    if (line ~ /^\[/) {
        options = substr(line, 2, index(line, "]") - 2)
        line = substr(line, index(line, "]") + 1)
        if (match(options, /signed-by=[^ \t]+/)) signedBy = substr(options, RSTART + 10, RLENGTH - 10)
    }
    n = split(line, words, /[ \t]+/)
    first = words[1] == "" ? 2 : 1
    components = ""
    for (i = first + 2; i <= n; i++) components = components (components == "" ? "" : " ") words[i]
    emit(words[first], words[first + 1], components, signedBy)
}

END { flushStanza() }
