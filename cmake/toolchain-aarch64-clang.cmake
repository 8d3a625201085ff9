# Cross-compiles the plug-in for ARM64 Windows with Debian's clang and lld, against
# MinGW-w64's headers. Debian has no C runtime for this target, and the plug-in links none,
# so compile checks stop at static libraries and the import libraries of the Windows DLLs
# the plug-in calls are made from plugin/imports with llvm-dlltool.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
include(${CMAKE_CURRENT_LIST_DIR}/llvm-tools.cmake)
set(llvm ${TAMREL_LLVM_BIN})
set(triple aarch64-w64-mingw32)
set(CMAKE_C_COMPILER ${llvm}/clang)
set(CMAKE_CXX_COMPILER ${llvm}/clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER ${llvm}/llvm-windres)
set(CMAKE_AR ${llvm}/llvm-ar)
set(CMAKE_RANLIB ${llvm}/llvm-ranlib)
set(mingw_headers /usr/share/mingw-w64/include)
set(CMAKE_C_FLAGS_INIT "-isystem ${mingw_headers}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${mingw_headers}")
set(CMAKE_RC_FLAGS_INIT "--target=${triple} -I${mingw_headers}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Not the usual Windows libraries, which this target does not have: only what is linked.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(TAMREL_DLLTOOL ${llvm}/llvm-dlltool -m arm64)
