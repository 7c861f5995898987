# freetype: the glyphs of the PDF pages (poppler and cairo). With zlib and libpng; without
# harfbuzz (which would need freetype itself first), brotli and bzip2.
fetch freetype
cmake_install -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON
