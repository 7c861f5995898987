# Little CMS 2 (colour profiles, for libvips). Its jpeg and tiff options only feed the sample
# tools, so they stay off; Debian's patches touch configure.ac, hence the autoreconf.
fetch lcms2
autoreconf -fi
configure_install --without-jpeg --without-tiff
