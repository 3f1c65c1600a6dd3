# Cross-building the Windows DLLs with MinGW-w64 (presets win64 and win32).
# KANVO_WINDOWS_ARCH is x86_64 or i686; the image libraries come from
# build-windeps/<triplet>/, which scripts/windows-deps.sh builds from the
# Debian source packages.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KANVO_WINDOWS_ARCH)
    set(KANVO_WINDOWS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${KANVO_WINDOWS_ARCH})
set(kanvoTriplet ${KANVO_WINDOWS_ARCH}-w64-mingw32)
# The -posix variants: their C++ runtime has std::thread and std::mutex.
set(CMAKE_C_COMPILER ${kanvoTriplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kanvoTriplet}-g++-posix)
set(CMAKE_RC_COMPILER ${kanvoTriplet}-windres)
# widl compiles the type library, with Wine's published interface
# descriptions (libwine-dev) and its standard automation library stdole2.tlb.
set(KANVO_WIDL ${kanvoTriplet}-widl)
set(KANVO_WIDL_IDL_DIR /usr/include/wine/wine/windows)
if(KANVO_WINDOWS_ARCH STREQUAL "i686")
    set(KANVO_WIDL_TARGET --win32)
    set(KANVO_STDOLE2_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)
else()
    set(KANVO_WIDL_TARGET --win64)
    set(KANVO_STDOLE2_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
endif()
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/../build-windeps/${kanvoTriplet} /usr/${kanvoTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The DLLs carry their C and C++ runtimes and the thread library, so that
# the three files are all a server needs. The exports' names are undecorated
# (the .def files); on 32-bit Windows a __stdcall symbol is decorated
# (name@bytes), and the stdcall fixup links the one to the other, quietly.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--enable-stdcall-fixup")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--enable-stdcall-fixup")
if(KANVO_WINDOWS_ARCH STREQUAL "i686")
    # Floating point in SSE2 registers, as on x86-64: the x87 unit's wider
    # intermediates would round the GIF writer's quantiser differently.
    set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
    set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
