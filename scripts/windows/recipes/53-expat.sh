# expat: fontconfig reads its configuration with it and libvips its XML metadata.
# Debian's security fixes test `XML_DTD == 1`, which its autotools build defines and CMake's
# config header left empty; the patch gives the CMake header the same value.
fetch expat
patch -p1 <"$PATCHES/expat-xml-dtd-value.patch"
cd expat  # the package holds the library one folder down
cmake_install -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_FUZZERS=OFF
