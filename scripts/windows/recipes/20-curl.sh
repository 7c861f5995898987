# curl over Schannel (Windows' own TLS and certificate store), with zlib and the Unicode
# Windows API (so file names and the like pass as UTF-16); no other TLS, SSH, IDN or HTTP/2
# library. The static users' .pc is written here: curl's CMake leaves CURL_STATICLIB out of its
# Cflags (without it curl.h declares the functions dllimport) and lists the compiler's own
# libraries and zlib by path, in Libs as well as Libs.private.
fetch curl
cmake_install -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON \
  -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON \
  -DENABLE_UNICODE=ON -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF \
  -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
  -DCURL_DISABLE_LDAPS=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
# The curl libraries of the generated Libs line (ws2_32 ... bcrypt), without the compiler's.
sed -i -e 's|^Libs:.*|Libs: -L${libdir} -lcurl|' \
  -e 's|^Libs.private:.*|Requires.private: zlib\nLibs.private: -lwinmm -lws2_32 -ladvapi32 -lcrypt32 -lbcrypt -lsecur32|' \
  -e 's|^Cflags:.*|Cflags: -I${includedir} -DCURL_STATICLIB|' "$PREFIX/lib/pkgconfig/libcurl.pc"
