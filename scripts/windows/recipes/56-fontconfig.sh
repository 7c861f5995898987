# fontconfig (with expat): cairo's font lookup for its FreeType backend. Library only: no
# tools, tests, docs, translations or font cache built at install.
fetch fontconfig
meson_install -Ddoc=disabled -Dtests=disabled -Dtools=disabled -Dcache-build=disabled \
  -Dnls=disabled
