# glib, gobject and gio (libvips' base, poppler's glib frontend). Static, so glibconfig.h
# carries the static-compilation defines for every user; iconv is glib's own win_iconv on
# Windows, regular expressions come from the prefix's pcre2 and translations from libintl.
# Subprojects only from the tree (gvdb): nothing is downloaded.
fetch glib2.0
meson_install --wrap-mode=nodownload -Dtests=false -Dinstalled_tests=false -Dman=false \
  -Dgtk_doc=false -Dnls=enabled -Dselinux=disabled -Dxattr=false -Dlibmount=disabled \
  -Dsysprof=disabled -Dlibelf=disabled -Ddtrace=false -Dsystemtap=false -Dglib_debug=disabled
