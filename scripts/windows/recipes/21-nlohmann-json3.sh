# nlohmann/json: headers only, with its CMake package (find_package(nlohmann_json)) and .pc,
# laid out as Debian's (the multi-header tree).
fetch nlohmann-json3
cmake_install -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
