# PCRE2, the 8-bit library only (the program matches UTF-8). The JIT builds for x86-64 Windows
# as it is, so it stays on as in Debian's build. The static library needs PCRE2_STATIC in its
# users' flags (else pcre2.h declares the functions dllimport), which CMake's .pc leaves to us.
fetch pcre2
cmake_install -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
  -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
  -DPCRE2_BUILD_TESTS=OFF -DPCRE2_STATIC_CFLAG=-DPCRE2_STATIC
