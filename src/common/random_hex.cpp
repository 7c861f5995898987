#include "common/random_hex.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace avans {

std::string random_hex(std::size_t bytes) {
  // No bytes asked, none drawn: an empty buffer has no storage to hand the generator, which
  // takes no null pointer.
  if (bytes == 0) return {};
  if (sodium_init() < 0) throw std::runtime_error("Не удалось запустить генератор случайных чисел");
  std::vector<unsigned char> random(bytes);
  randombytes_buf(random.data(), random.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
  hex.pop_back();  // the terminating NUL
  return hex;
}

}  // namespace avans
