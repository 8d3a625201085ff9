# The kernel's binfmt_misc handler for aarch64 programs, which the ARM64 tests' emulated Wine
# needs (see scripts/lib/wine-arch.sh). Needs nothing else.

# The magic and mask of aarch64 ELF programs, as qemu's own binfmt configuration has them.
aarch64_magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
aarch64_mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

# True when binfmt_misc, as this process sees it, has an enabled handler for aarch64 programs.
aarch64_handler_enabled() {
    local handler
    for handler in /proc/sys/fs/binfmt_misc/*; do
        grep -qx enabled "$handler" 2>/dev/null &&
            grep -q "^magic ${aarch64_magic//\\x/}" "$handler" && return
    done
    return 1
}
