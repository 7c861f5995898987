#include "exports/safe_number.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace avans::exports {
namespace {

// Compiled once: the pattern never changes, and PCRE2 code is safe to share for matching.
const pcre2_code* unsafe_character_pattern() {
  static const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code = [] {
    // Letters and digits of every script, "_", "-", "." and the space stay. The classes are
    // spelt out rather than written \w: from PCRE2 10.43 on, \w under UCP also takes
    // combining marks and connector punctuation, which must still become "_".
    static const char kPattern[] = R"([^\p{L}\p{N}_\-. ])";
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, nullptr);
    if (compiled == nullptr) throw std::logic_error("safe_number: pattern does not compile");
    return std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>(compiled, pcre2_code_free);
  }();
  return code.get();
}

}  // namespace

std::string safe_number(const std::string& report_number) {
  const pcre2_code* code = unsafe_character_pattern();
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
      pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
  // Each unsafe character becomes one underscore, so the result is never longer than the input.
  PCRE2_SIZE length = report_number.size() + 1;
  std::string out(length, '\0');
  static const char kReplacement[] = "_";
  int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(report_number.data()),
                            report_number.size(), 0, PCRE2_SUBSTITUTE_GLOBAL, match.get(), nullptr,
                            reinterpret_cast<PCRE2_SPTR>(kReplacement), 1,
                            reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
  if (rc < 0) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(rc, message, sizeof message);
    throw std::runtime_error("Номер отчета нельзя сделать именем файла: " +
                             std::string(reinterpret_cast<const char*>(message)));
  }
  out.resize(length);
  return out;
}

std::string file_name_with_number(std::string_view prefix, const std::string& report_number,
                                  std::string_view suffix) {
  std::string number = safe_number(report_number);
  const std::size_t room =
      kMaxFileNameBytes - std::min(kMaxFileNameBytes, prefix.size() + suffix.size());
  if (number.size() > room) {
    std::size_t cut = room;
    // Back to the first byte of the character that would be split (valid UTF-8, checked above).
    while (cut > 0 && (static_cast<unsigned char>(number[cut]) & 0xC0) == 0x80) --cut;
    number.resize(cut);
  }
  std::string name(prefix);
  name += number;
  name += suffix;
  return name;
}

}  // namespace avans::exports
