// A picture as one byte of brightness per pixel, row after row: what the QR search reads.
#pragma once

#include <cstdint>
#include <vector>

namespace avans::images {

struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;  // width * height bytes, no padding between rows

  bool empty() const { return data.empty(); }
};

}  // namespace avans::images
