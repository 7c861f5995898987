# libtiff with zlib, JPEG and WebP from the prefix; the codecs with no Windows build here (lzma,
# zstd, jbig, lerc, libdeflate) are off, as are the tools, tests and the C++ stream API.
fetch tiff
cmake_install -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
  -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Dwebp=ON \
  -Dlzma=OFF -Dzstd=OFF -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg12=OFF -Dtiff-opengl=OFF
