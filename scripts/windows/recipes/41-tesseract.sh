# Tesseract 5.3, the library and its command-line program, without training tools, ScrollView,
# OpenMP, libarchive or curl. Its dotproduct.cpp would be built with -march=native, tying the
# program to the build machine's processor; the cached compiler check turns that off (the AVX,
# AVX2, FMA and SSE4.1 paths are chosen at run time). The patch links ws2_32 by the lower-case
# name the mingw linker finds and writes it into tesseract.pc for static links.
fetch tesseract
patch -p1 <"$PATCHES/tesseract-ws2_32.patch"
cmake_install -DSW_BUILD=OFF -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF \
  -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF -DGRAPHICS_DISABLED=ON -DOPENMP_BUILD=OFF \
  -DDISABLE_ARCHIVE=ON -DDISABLE_CURL=ON -DENABLE_OPENCL=OFF -DINSTALL_CONFIGS=ON
