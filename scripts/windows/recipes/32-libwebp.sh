# libwebp with its mux and demux libraries (libvips needs both); this version builds sharpyuv into
# libwebp itself. No tools: the program only decodes and encodes through the libraries.
fetch libwebp
off=()
for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
  off+=("-DWEBP_BUILD_$tool=OFF")
done
cmake_install -DWEBP_BUILD_LIBWEBPMUX=ON "${off[@]}"
