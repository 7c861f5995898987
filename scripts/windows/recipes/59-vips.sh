# libvips: the program's image pipeline (receipt photos and PDF pages in, JPEG out). Static,
# every loader built in (no modules); JPEG, PNG, WebP, TIFF, HEIF, EXIF, lcms and PDF through
# poppler; the other formats and helpers (fftw, orc, pango, magick...) off, so nothing else
# found on a machine changes the build. Its own tools and tests are linked too, which checks
# that the whole static set links.
fetch vips
meson_install -Dmodules=disabled -Dintrospection=false -Dvapi=false -Ddoxygen=false \
  -Dgtk_doc=false -Dexamples=false -Dcplusplus=true \
  -Djpeg=enabled -Dpng=enabled -Dspng=disabled -Dwebp=enabled -Dtiff=enabled \
  -Dheif=enabled -Dexif=enabled -Dlcms=enabled -Dpoppler=enabled -Dzlib=enabled \
  -Dcfitsio=disabled -Dcgif=disabled -Dfftw=disabled -Dfontconfig=disabled -Dgsf=disabled \
  -Dimagequant=disabled -Djpeg-xl=disabled -Dmagick=disabled -Dmatio=disabled \
  -Dnifti=disabled -Dopenexr=disabled -Dopenjpeg=disabled -Dopenslide=disabled \
  -Dorc=disabled -Dpangocairo=disabled -Dpdfium=disabled -Dquantizr=disabled \
  -Drsvg=disabled
