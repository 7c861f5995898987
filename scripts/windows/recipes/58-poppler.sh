# poppler: reads the PDF receipts for libvips, through its glib frontend drawing on cairo.
# No Qt, C++ wrapper, command-line tools, tests, NSS, gpgme, curl or boost (splash is not the
# renderer here). Images with libjpeg, PNG, TIFF and lcms2 colour from the prefix; JPEG 2000
# through poppler's own decoder, since openjpeg is not in the set. Fonts are found through
# Windows, as poppler does there. Not relocatable: that option puts a DllMain in the library,
# meaningless once it is linked into the program.
fetch poppler
cmake_install -DENABLE_GLIB=ON -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_CPP=OFF \
  -DENABLE_UTILS=OFF -DENABLE_LIBCURL=OFF -DENABLE_NSS3=OFF -DENABLE_GPGME=OFF \
  -DENABLE_BOOST=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_GTK_DOC=OFF \
  -DENABLE_UNSTABLE_API_ABI_HEADERS=OFF -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF \
  -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF -DBUILD_MANUAL_TESTS=OFF \
  -DENABLE_RELOCATABLE=OFF -DENABLE_DCTDECODER=libjpeg -DENABLE_LIBOPENJPEG=unmaintained \
  -DENABLE_CMS=lcms2 -DENABLE_ZLIB=ON -DWITH_TIFF=ON -DWITH_PNG=ON -DWITH_JPEG=ON \
  -DWITH_NSS3=OFF -DWITH_GTK=OFF -DWITH_Cairo=ON -DWITH_GLIB=ON \
  -DGLIB2_MKENUMS="$PREFIX/bin/glib-mkenums" -DTESTDATADIR="$PWD"
# poppler.pc names no library of its own: a static link needs them (and gdi32, which its
# Windows font lookup calls).
cat >>"$PREFIX/lib/pkgconfig/poppler.pc" <<PC
Requires.private: freetype2 libjpeg libpng libtiff-4 lcms2 zlib
Libs.private: -lgdi32
PC
