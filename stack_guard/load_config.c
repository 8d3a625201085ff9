/* The image's load configuration: tells the system loader where the stack guard is. When it
 * maps the image, Windows' loader (and Wine's) replaces a guard that still holds Microsoft's
 * default with a value of its own, as it does for the editor's own modules; review tools read
 * the same record to tell that the image is stack-protected. Data only, in C so that the
 * language itself makes it a constant, filled in on disk: no code of ours runs to set it. */
#include <windows.h>

#include <stdint.h>

/* The guard of stack_guard.cpp. */
extern uintptr_t __stack_chk_guard;

/* The linker finds the record by this name and points the image's load-configuration entry
 * at it. Every field but the size and the guard's address stays 0: no exception handler
 * table (x86 images are marked as having none), no Control Flow Guard. */
const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used = {
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY),
    .SecurityCookie = (uintptr_t)&__stack_chk_guard,
};
