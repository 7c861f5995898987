# libxlsxwriter with its bundled minizip over the prefix's zlib. As released it takes MinGW
# for a POSIX system: workbook_new() opens the file through fopen() and the ANSI code page, so
# a UTF-8 Cyrillic name comes out garbled. The patch keeps MinGW on its Windows path (UTF-8
# converted to UTF-16, minizip's Win32 file functions), which MSVC builds already take.
fetch libxlsxwriter
patch -p1 <"$PATCHES/libxlsxwriter-utf8-file-names.patch"
cmake_install -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
