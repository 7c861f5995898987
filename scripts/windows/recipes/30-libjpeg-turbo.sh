# libjpeg-turbo with the libjpeg v6b API, as Debian builds it. Its SIMD code is assembled with
# nasm; the build fails without it rather than falling back to the several times slower plain C.
fetch libjpeg-turbo
cmake_install -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DREQUIRE_SIMD=ON -DWITH_TURBOJPEG=OFF
