# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads). The libraries
# come from the prefix that scripts/windows/build-deps.sh fills (AVANS_WINDOWS_DEPS); programs
# are linked statically, so a built .exe needs no DLL beside it, and tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT AVANS_WINDOWS_DEPS AND DEFINED ENV{PREFIX})
  set(AVANS_WINDOWS_DEPS $ENV{PREFIX})
endif()
if(NOT AVANS_WINDOWS_DEPS AND DEFINED ENV{AVANS_WINDOWS_DEPS})
  set(AVANS_WINDOWS_DEPS $ENV{AVANS_WINDOWS_DEPS})
endif()
set(AVANS_WINDOWS_DEPS "${AVANS_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AVANS_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH ${AVANS_WINDOWS_DEPS} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(PKG_CONFIG_EXECUTABLE ${AVANS_WINDOWS_DEPS}/bin/pkg-config-static CACHE FILEPATH "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
