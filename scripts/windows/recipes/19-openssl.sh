# OpenSSL 3.0, static, for the tests' local TLS servers only (the program's own HTTPS goes
# through curl and Schannel). Only the libraries, headers and .pc files are built and installed.
fetch openssl
./Configure mingw64 no-shared no-tests no-module --prefix="$PREFIX" --libdir=lib \
  --openssldir="$PREFIX/ssl" $CFLAGS
make -j "$JOBS" build_libs
make install_dev
