# Builds the ARM64 test programs, the host double and the tools with Zig 0.11's clang, libc++
# and MinGW-w64 runtime, through the wrappers scripts/setup.sh makes (TAMREL_ZIG_BIN): Debian
# has no C++ runtime for ARM64 Windows. Test-only: the shipped DLL is built without a
# runtime by toolchain-aarch64-clang.cmake, in a tree of its own (TAMREL_PLUGIN_TOOLCHAIN).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMREL_ZIG_BIN)
if(NOT EXISTS "${TAMREL_ZIG_BIN}/aarch64-windows-c++")
    message(FATAL_ERROR "TAMREL_ZIG_BIN must name the folder of the Zig wrappers "
                        "(scripts/setup.sh makes them)")
endif()
set(CMAKE_C_COMPILER ${TAMREL_ZIG_BIN}/aarch64-windows-cc)
set(CMAKE_CXX_COMPILER ${TAMREL_ZIG_BIN}/aarch64-windows-c++)
set(CMAKE_AR ${TAMREL_ZIG_BIN}/ar)
set(CMAKE_RANLIB ${TAMREL_ZIG_BIN}/ranlib)
# Zig has no resource compiler; no program of this tree has resources, but the project
# language needs one.
include(${CMAKE_CURRENT_LIST_DIR}/llvm-tools.cmake)
set(CMAKE_RC_COMPILER ${TAMREL_LLVM_BIN}/llvm-windres)
set(CMAKE_RC_FLAGS_INIT "--target=aarch64-w64-mingw32")
# Zig links its C++ runtime into each program; no runtime DLL goes beside them.
set(TAMREL_RUNTIME_LINKED_STATICALLY ON)
# Test programs run through Wine, in the way scripts/lib/wine-arch.sh chooses for this machine.
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh arm64)
