# How the shipped code is compiled and its DLL linked without a C or C++ runtime, on every
# target. Test-only DLLs that must behave like the plug-in's use the same settings.

# Compiles a library of shipped code: it calls Windows alone, throws nothing and asks for no
# run-time type information. Its stack checks use the guard of stack_guard/, which every
# DLL built with tamrel_link_dll_without_runtime links.
function(tamrel_without_runtime target)
    if(MSVC)
        # Microsoft's stack checks need its runtime's cookie, which this build has no
        # counterpart of yet (see the README); this toolchain is not tried here.
        target_compile_options(${target} PRIVATE /GS- /EHs-c- /GR-)
    else()
        # Not -ffreestanding: GCC 14's intrinsics headers, which <windows.h> includes, then
        # call malloc undeclared. -nostdlib at the link makes any runtime call an error anyway.
        target_compile_options(${target} PRIVATE
            -fno-exceptions -fno-rtti
            # Every function with a local array or a local whose address escapes checks a
            # guard beside its locals before it returns: an overrun ends the process instead.
            -fstack-protector-strong)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            # Windows unwinds through every frame, exceptions or not (an access violation
            # under a host handler, say): keep the tables where a target would drop them.
            target_compile_options(${target} PRIVATE -fasynchronous-unwind-tables)
        else()
            # x86 Windows unwinds by the frames' exception records and never reads DWARF
            # tables: they would only make the image larger (the image test checks).
            target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables)
        endif()
    endif()
endfunction()

# The rule that links a shared library with Debian's lld, through clang, from what MinGW-w64's
# gcc compiled: GNU ld (2.40, 2.44) leaves the image's load-configuration entry empty even
# when the record is there, and that gcc cannot be pointed at another linker.
function(tamrel_lld_link_rule result)
    include(${PROJECT_SOURCE_DIR}/cmake/llvm-tools.cmake)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
        OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "<CMAKE_CXX_COMPILER>" "${TAMREL_LLVM_BIN}/clang --target=${triple} -fuse-ld=lld"
        rule "${CMAKE_CXX_CREATE_SHARED_LIBRARY}")
    set(${result} "${rule}" PARENT_SCOPE)
endfunction()

# Links a DLL of shipped code: no runtime, DllMain as the entry point, only Windows' own
# DLLs, a load configuration that hands the stack guard to the system loader, and every
# exploit mitigation the editor's own modules have (see the README). Call it from the scope
# of the directory that defines the DLL, with no other shared library there: the link rule
# it sets is a variable of that directory.
function(tamrel_link_dll_without_runtime target)
    tamrel_without_runtime(${target})
    target_link_libraries(${target} PRIVATE tamrel_stack_guard)
    if(NOT MSVC)
        # Its objects in whole: nothing refers to the record by name but the linker. (Not for
        # MSVC, whose build keeps /GS- and whose x86 record would carry the SafeSEH table.)
        target_link_libraries(${target} PRIVATE tamrel_load_config)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        tamrel_lld_link_rule(rule)
        set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${rule}" PARENT_SCOPE)
    endif()
    if(MSVC)
        target_link_options(${target} PRIVATE /NODEFAULTLIB /ENTRY:DllMain /DYNAMICBASE /NXCOMPAT)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            target_link_options(${target} PRIVATE /SAFESEH)
        else()
            target_link_options(${target} PRIVATE /HIGHENTROPYVA)
        endif()
    else()
        set(entry DllMain)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            set(entry _DllMain@12) # a stdcall function's name on x86
        endif()
        target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=${entry}
            -Wl,--dynamicbase -Wl,--nxcompat -Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
        else()
            # No exception handler anywhere in the image: Windows then accepts none in it,
            # as it accepts only those of a SafeSEH table in the editor's own modules.
            target_link_options(${target} PRIVATE -Wl,--no-seh)
        endif()
    endif()
    if(TAMREL_DLLTOOL)
        # The toolchain has no import libraries for Windows (Debian has no MinGW-w64 runtime
        # for ARM64): make them from the lists of what the DLLs call.
        foreach(library kernel32 user32)
            set(import_library ${CMAKE_CURRENT_BINARY_DIR}/imports/lib${library}.a)
            set(definitions ${PROJECT_SOURCE_DIR}/plugin/imports/${library}.def)
            add_custom_command(OUTPUT ${import_library}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/imports
                COMMAND ${TAMREL_DLLTOOL} -d ${definitions} -l ${import_library}
                DEPENDS ${definitions})
            target_sources(${target} PRIVATE ${import_library})
            target_link_libraries(${target} PRIVATE ${import_library})
        endforeach()
    else()
        target_link_libraries(${target} PRIVATE kernel32 user32)
    endif()
endfunction()
