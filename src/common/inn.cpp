#include "common/inn.h"

#include <array>
#include <cstddef>

namespace avans {
namespace {

// The published weights: the check digit is the weighted sum of the digits before it,
// modulo 11, then modulo 10 (a remainder of 10 gives 0).
constexpr std::array<int, 11> kWeights12Last = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};

int check_digit(std::string_view digits, std::size_t count) {
  // The weights for a check digit at position `count` are the tail of the longest row.
  const std::size_t offset = kWeights12Last.size() - count;
  int sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += kWeights12Last[offset + i] * (digits[i] - '0');
  return sum % 11 % 10;
}

}  // namespace

bool inn_is_valid(std::string_view digits) {
  if (digits.size() != 10 && digits.size() != 12) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  if (digits.size() == 10) return check_digit(digits, 9) == digits[9] - '0';
  return check_digit(digits, 10) == digits[10] - '0' && check_digit(digits, 11) == digits[11] - '0';
}

}  // namespace avans
