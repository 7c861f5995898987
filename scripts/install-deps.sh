#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: packages that are
# already installed are left alone, and apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git clang-format
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libcurl4-openssl-dev
  libcpp-httplib-dev libssl-dev
  libxlsxwriter-dev
  libzip-dev libdeflate-dev libpugixml-dev
  libpcre2-dev
  libsodium-dev
  libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl
  openssl ca-certificates
  chromium xvfb xauth
  zip unzip
  # The renders of the shipped АО-1 form: LibreOffice prints it to PDF, poppler turns the pages
  # into PNG, and Liberation Sans stands in for Arial with the same metrics.
  libreoffice-calc-nogui poppler-utils fonts-liberation2
  # Reading receipts without an AI service: Tesseract with its Russian and English data and its
  # orientation data; the tests draw receipt pictures with ImageMagick in a DejaVu font and add
  # QR codes with qrencode. The offline bench draws its corpus with Python's PIL in
  # DejaVu and Liberation fonts.
  libtesseract-dev tesseract-ocr-rus tesseract-ocr-eng tesseract-ocr-osd
  imagemagick fonts-dejavu-core qrencode
  python3-pil
  # Receipt pictures: libvips decodes every upload and ZXing-C++ reads the fiscal QR code; the
  # tests make their HEIC files with heif-enc and their oversized PNG with zlib.
  libvips-dev libzxing-dev libheif-examples zlib1g-dev
  # The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
  clang libfuzzer-14-dev libclang-rt-14-dev
  # Opening a saved export or its folder on the desktop.
  xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere than Debian (with its own npm); only add Debian's when absent.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
