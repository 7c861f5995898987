# Debian ships zlib cross-built (libz-mingw-w64-dev); the prefix takes its static library only,
# so nothing links the DLL by accident.
mingw=/usr/$HOST
mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
cp "$mingw/include/zlib.h" "$mingw/include/zconf.h" "$PREFIX/include/"
cp "$mingw/lib/libz.a" "$PREFIX/lib/"
version="$(sed -n 's/^Version: //p' "$mingw/lib/pkgconfig/zlib.pc")"
cat >"$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
