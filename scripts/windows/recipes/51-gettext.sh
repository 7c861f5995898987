# gettext: only the runtime's libintl, which glib's translations go through. Built from the
# runtime half of the tree alone (the tools and their libraries are not needed), without
# iconv: the catalogs glib reads are UTF-8 and glib asks for UTF-8 output.
fetch gettext
cd gettext-runtime
./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
  --disable-java --disable-csharp --disable-libasprintf --disable-openmp --disable-curses \
  --without-emacs --without-libiconv-prefix --with-included-gettext --enable-threads=windows
make -C intl -j "$JOBS"
make -C intl install
