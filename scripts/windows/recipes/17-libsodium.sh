# libsodium. Debian's source has no generated configure, so autoreconf makes it first. The
# stack protector is left out: with MinGW it would pull in libssp, which the .pc does not name.
fetch libsodium
autoreconf -fi >/dev/null 2>&1
configure_install --disable-ssp --disable-dependency-tracking
