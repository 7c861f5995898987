# zxing-cpp 1.4, the reader only (the program reads receipts' QR codes and never draws one):
# no writers, examples, tests or Python module, so nothing is fetched for them.
fetch zxing-cpp
cmake_install -DBUILD_READERS=ON -DBUILD_WRITERS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_BLACKBOX_TESTS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF \
  -DBUILD_DEPENDENCIES=LOCAL
