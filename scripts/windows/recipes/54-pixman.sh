# pixman: cairo's pixel compositing.
fetch pixman
meson_install -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
