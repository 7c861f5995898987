# cpp-httplib as Debian builds it: the header split into a declarations header and a compiled
# static library (meson, cpp-httplib_compile), with OpenSSL and zlib, no Brotli. Debian also
# builds it with CPPHTTPLIB_USE_POLL; on Windows that maps poll() to WSAPoll() by a macro the
# split header undefines before the compiled part uses it, so here it waits with select(), which
# on Windows has no limit on socket values. The .pc carries the feature macros like Debian's;
# the Winsock and certificate-store libraries that MSVC links by #pragma are added for MinGW.
fetch cpp-httplib
meson_install -Dcpp-httplib_compile=true -Dcpp-httplib_openssl=enabled -Dcpp-httplib_zlib=enabled \
  -Dcpp-httplib_brotli=disabled -Dcpp-httplib_test=false -Db_lto=false
pc="$PREFIX/lib/pkgconfig/cpp-httplib.pc"
if grep -q '^Libs.private:' "$pc"; then
  sed -i 's|^Libs.private:|Libs.private: -lws2_32 -lcrypt32 -lcryptui|' "$pc"
else
  echo 'Libs.private: -lws2_32 -lcrypt32 -lcryptui' >>"$pc"
fi
