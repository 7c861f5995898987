# cairo: the surface poppler's glib frontend draws PDF pages on: image surfaces with FreeType
# and fontconfig fonts; no X11, no win32 surface, no scripting or tracing. The PDF surface
# stays (with PNG): without it or the win32 font, 1.16 does not declare the UTF-8 to UTF-16
# conversion its Windows fopen calls. A static program links none of it unless it calls it.
# Only src/ is built: the tests, perf tools and boilerplate would link programs against
# everything.
# As a static library the mutexes are set up on first use rather than by cairo's DllMain,
# which CAIRO_WIN32_STATIC_BUILD leaves out.
# Debian's patches touch configure.ac, so the build files are made again, as Debian does; the
# gtk-doc macros come with the tree (gtkdocize is not needed to copy them).
# Debian's patch that limits the exports to cairo_* adds a second export list beside the one
# a Windows build already has (cairo.def), which libtool refuses: it is taken back out.
fetch cairo
patch -R -p1 <debian/patches/03_export-symbols.patch
GTKDOCIZE=true autoreconf -fi
CFLAGS="$CFLAGS -DCAIRO_WIN32_STATIC_BUILD" ./configure --host=$HOST --prefix="$PREFIX" \
  --enable-static --disable-shared --disable-gtk-doc --disable-valgrind \
  --enable-xlib=no --enable-xlib-xrender=no --enable-xcb=no --enable-xlib-xcb=no \
  --enable-xcb-shm=no --enable-qt=no --enable-quartz=no --enable-win32=no \
  --enable-win32-font=no --enable-gl=no --enable-glesv2=no --enable-glesv3=no \
  --enable-egl=no --enable-glx=no --enable-wgl=no --enable-drm=no --enable-directfb=no \
  --enable-script=no --enable-interpreter=no --enable-trace=no --enable-symbol-lookup=no \
  --enable-ps=no --enable-svg=no --enable-xml=no --enable-tee=no --enable-gobject=no \
  --enable-ft=yes --enable-fc=yes --enable-png=yes --enable-pdf=yes --enable-pthread=no
make -C src -j "$JOBS"
make -C src install
