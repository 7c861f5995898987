# pugixml, the static library with its CMake package and .pc (char mode, XPath, as Debian's).
fetch pugixml
cmake_install -DPUGIXML_BUILD_TESTS=OFF
