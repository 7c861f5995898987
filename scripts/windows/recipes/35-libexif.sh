# libexif (for libvips: the orientation of phone photos). The source package has no configure
# script, so autoreconf makes one; without NLS it needs no libintl.
fetch libexif
autoreconf -fi
configure_install --disable-nls --disable-docs
