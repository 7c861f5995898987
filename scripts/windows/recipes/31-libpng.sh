# libpng 1.6 with its SSE filters; zlib comes from the prefix.
fetch libpng1.6
configure_install --enable-hardware-optimizations --enable-intel-sse
