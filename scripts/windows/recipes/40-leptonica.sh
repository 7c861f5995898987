# Leptonica, Tesseract's picture library, with zlib, PNG, JPEG, TIFF and WebP. Autotools rather
# than its CMake: configure asks pkg-config (static answers) for each library, so lept.pc carries
# the whole static link line, where the CMake build leaves Libs.private empty. Debian's patches
# touch configure.ac, hence the autoreconf.
fetch leptonlib
autoreconf -fi
configure_install --disable-programs --with-zlib --with-libpng --with-jpeg --with-libtiff \
  --with-libwebp --with-libwebpmux --without-giflib --without-libopenjpeg
