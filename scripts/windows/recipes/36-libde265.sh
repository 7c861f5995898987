# libde265, the HEVC decoder behind libheif's HEIC reading (phone photos), with its SSE code and
# Windows threads. No dec265/enc265 programs and no SDL. Its .pc template takes the autotools
# @VERSION@, which CMake leaves empty; the project version stands in.
fetch libde265
sed -i 's/@VERSION@/@PROJECT_VERSION@/' libde265.pc.in
cmake_install -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
