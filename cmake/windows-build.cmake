# The Windows build's own settings, read by the top-level CMakeLists.txt once the toolchain
# (cmake/windows-toolchain.cmake) has chosen the cross compilers and the prefix of the
# cross-built libraries. The programs are linked statically (the toolchain's -static), so the
# program folder holds no DLL; the tests run under wine (the toolchain's emulator).
if(NOT AVANS_WINDOWS_DEPS OR NOT EXISTS "${AVANS_WINDOWS_DEPS}/lib")
  message(FATAL_ERROR "AVANS_WINDOWS_DEPS names no prefix of cross-built libraries: "
    "\"${AVANS_WINDOWS_DEPS}\" (make windows fills one with scripts/windows/build-deps.sh)")
endif()

# Libraries are found as archives only: the platform files CMake reads after the toolchain
# would otherwise prefer a DLL's import library (libpthread.dll.a over libpthread.a), and a
# program would then take winpthreads twice, as the DLL and as the archive -static brings.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The headers of these libraries declare their functions as imports from a DLL unless told
# that the library is linked statically.
add_compile_definitions(CURL_STATICLIB PCRE2_STATIC SODIUM_STATIC LIBDEFLATE_STATIC
  LIBXML_STATIC ZIP_STATIC)
# mingw's time.h declares localtime_r and gmtime_r (over localtime_s and gmtime_s) only when
# asked for the POSIX thread-safe functions.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# windows.h would otherwise define min and max as macros over std::min and std::max.
add_compile_definitions(NOMINMAX)

# OpenMP (Tesseract's teams) from libgomp's archive: FindOpenMP would take the import library
# of libgomp-1.dll, which the program folder does not carry.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a
  OUTPUT_VARIABLE avans_gomp_archive OUTPUT_STRIP_TRAILING_WHITESPACE)
set(OpenMP_gomp_LIBRARY ${avans_gomp_archive} CACHE FILEPATH "libgomp, linked statically" FORCE)

# The tessdata the offline reader needs sits in the program folder on Windows, where no system
# package installs it.
set(AVANS_WINDOWS_TESSDATA "${AVANS_WINDOWS_DEPS}/share/tessdata")
