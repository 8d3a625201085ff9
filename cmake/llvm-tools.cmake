# Finds Debian's LLVM tools for the ARM64 toolchain files: TAMREL_LLVM_BIN from the
# environment (scripts/lib/debian-release.sh exports the release's choice), else the newest LLVM
# installed that has lld.
if(DEFINED ENV{TAMREL_LLVM_BIN})
    set(TAMREL_LLVM_BIN $ENV{TAMREL_LLVM_BIN})
else()
    file(GLOB linkers /usr/lib/llvm-*/bin/ld.lld)
    list(SORT linkers COMPARE NATURAL ORDER DESCENDING)
    list(GET linkers 0 newest)
    cmake_path(GET newest PARENT_PATH TAMREL_LLVM_BIN)
endif()
if(NOT EXISTS "${TAMREL_LLVM_BIN}/clang" OR NOT EXISTS "${TAMREL_LLVM_BIN}/ld.lld")
    message(FATAL_ERROR "No clang and lld in '${TAMREL_LLVM_BIN}': run scripts/setup.sh, "
                        "which installs the release's LLVM, or set TAMREL_LLVM_BIN")
endif()
