fetch googletest
cmake_install -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
