# The cross tools for the recipes: compilers, a pkg-config that sees only the prefix and
# always answers for static linking, and a meson cross file. Sourced with PREFIX and HOST set.
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix AR=$HOST-ar RANLIB=$HOST-ranlib
export STRIP=$HOST-strip WINDRES=$HOST-windres RC=$HOST-windres NM=$HOST-nm DLLTOOL=$HOST-dlltool
export CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib"
export CFLAGS="-O2" CXXFLAGS="-O2"
export PKG_CONFIG="$PREFIX/bin/pkg-config-static"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig"
unset PKG_CONFIG_PATH
mkdir -p "$PREFIX/bin"
cat >"$PREFIX/bin/pkg-config-static" <<PC
#!/bin/sh
PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig" exec /usr/bin/pkg-config --static "\$@"
PC
chmod +x "$PREFIX/bin/pkg-config-static"
export MESON_CROSS="$PREFIX/meson-cross.ini"
cat >"$MESON_CROSS" <<INI
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$WINDRES'
pkg-config = '$PKG_CONFIG'
pkgconfig = '$PKG_CONFIG'
exe_wrapper = 'wine'

[properties]
c_args = ['-I$PREFIX/include']
cpp_args = ['-I$PREFIX/include']
c_link_args = ['-L$PREFIX/lib']
cpp_link_args = ['-L$PREFIX/lib']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
INI
