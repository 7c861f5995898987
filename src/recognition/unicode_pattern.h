// A compiled PCRE2 pattern in UTF and UCP modes, so \s, \d and \w have their Unicode meaning,
// as the model's replies are Russian text. Subjects that are not valid UTF-8 are still searched
// (their broken bytes simply match nothing). Thread-safe once built: every search has its own
// match data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace avans::recognition {

class UnicodePattern {
 public:
  explicit UnicodePattern(std::string_view pattern);
  ~UnicodePattern();
  UnicodePattern(const UnicodePattern&) = delete;
  UnicodePattern& operator=(const UnicodePattern&) = delete;

  struct Match {
    std::string_view whole;
    std::string_view group1;  // empty when the pattern has no first group
  };
  // The first match at or after `start`, or nothing.
  std::optional<Match> find(std::string_view subject, std::size_t start = 0) const;

 private:
  struct Compiled;
  Compiled* compiled_;
};

}  // namespace avans::recognition
