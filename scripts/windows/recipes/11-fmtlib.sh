fetch fmtlib
cmake_install -DFMT_TEST=OFF -DFMT_DOC=OFF
