# Tesseract's Russian, English and orientation (osd) data: the very files of Debian's
# tesseract-ocr-rus/-eng/-osd packages (all architectures), downloaded once beside the sources.
packages=(tesseract-ocr-rus tesseract-ocr-eng tesseract-ocr-osd)
for p in "${packages[@]}"; do
  if ! ls "$SOURCES/${p}"_*.deb >/dev/null 2>&1; then
    (cd "$SOURCES" && apt-get download -qq "$p")
  fi
done
rm -rf "$WORK/tessdata" && mkdir -p "$WORK/tessdata" "$PREFIX/share/tessdata"
for p in "${packages[@]}"; do
  dpkg-deb -x "$(ls "$SOURCES/${p}"_*.deb | head -1)" "$WORK/tessdata"
done
cp "$WORK"/tessdata/usr/share/tesseract-ocr/*/tessdata/*.traineddata "$PREFIX/share/tessdata/"
for lang in rus eng osd; do test -s "$PREFIX/share/tessdata/$lang.traineddata"; done
