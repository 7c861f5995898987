# libzip with zlib and Windows' own crypto (bcrypt) for encrypted archives; no other codec or
# TLS library. Its .pc takes Libs.private from the target's link list, so a static program
# gets -ladvapi32 -lbcrypt -lz from pkg-config --static; the recipe checks that it does.
fetch libzip
cmake_install -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
libs="$("$PKG_CONFIG" --libs libzip)"
for l in -lz -lbcrypt -ladvapi32; do
  case " $libs " in *" $l "*) ;; *) echo "libzip.pc lacks $l: $libs" >&2; exit 1 ;; esac
done
