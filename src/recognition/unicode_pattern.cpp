// Compiles a pattern once in the constructor and runs it in find, which returns the whole match
// and the first group as views. The views point into the caller's subject, so they hold only while
// its bytes live. The code unit width must be defined before pcre2.h is included, because that
// header picks its function names by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "recognition/unicode_pattern.h"

#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace avans::recognition {

struct UnicodePattern::Compiled {
  pcre2_code* code = nullptr;
};

UnicodePattern::UnicodePattern(std::string_view pattern) : compiled_(new Compiled) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  compiled_->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  // A destructor does not run for an object whose constructor throws, so the holder is freed here.
  if (!compiled_->code) {
    delete compiled_;
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::logic_error("bad pattern: " + std::string(reinterpret_cast<char*>(message)));
  }
}

UnicodePattern::~UnicodePattern() {
  pcre2_code_free(compiled_->code);
  delete compiled_;
}

std::optional<UnicodePattern::Match> UnicodePattern::find(std::string_view subject,
                                                          std::size_t start) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(compiled_->code, nullptr), &pcre2_match_data_free);
  if (!data) throw std::runtime_error("Недостаточно памяти для поиска по образцу");
  const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), start, 0, data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof message);
    throw std::runtime_error("Ошибка поиска по образцу: " +
                             std::string(reinterpret_cast<char*>(message)));
  }
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  // rc is one more than the highest group that took part: a(b)? on "a" gives 1, so group 1 is
  // empty. (a)?(b) on "b" gives 3 with group 1 unset, which the second test catches.
  auto span = [&](int group) -> std::string_view {
    if (group >= rc || ov[2 * group] == PCRE2_UNSET) return {};
    return subject.substr(ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
  };
  return Match{span(0), span(1)};
}

}  // namespace avans::recognition
