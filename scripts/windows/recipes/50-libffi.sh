# libffi: gobject's closures call through it. The static library's header needs no import
# decoration under mingw (GCC links the plain symbols), so its .pc is used as installed.
fetch libffi
configure_install --disable-docs --disable-multi-os-directory
