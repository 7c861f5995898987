# libdeflate has a plain Makefile. For MinGW it names the static library libdeflatestatic.lib
# and derives AR from CC (wrongly for our -posix compilers), so AR is given, only the static
# library is built, and it is installed as libdeflate.a: the name its .pc's -ldeflate finds.
fetch libdeflate
make -j "$JOBS" CC="$CC" AR="$AR" CFLAGS="$CFLAGS" libdeflatestatic.lib
version="$(sed -n 's/#define LIBDEFLATE_VERSION_STRING.*"\(.*\)"/\1/p' libdeflate.h)"
mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
install -m644 libdeflate.h "$PREFIX/include/"
install -m644 libdeflatestatic.lib "$PREFIX/lib/libdeflate.a"
sed -e "s|@PREFIX@|$PREFIX|" -e "s|@LIBDIR@|$PREFIX/lib|" -e "s|@INCDIR@|$PREFIX/include|" \
  -e "s|@VERSION@|$version|" libdeflate.pc.in >"$PREFIX/lib/pkgconfig/libdeflate.pc"
