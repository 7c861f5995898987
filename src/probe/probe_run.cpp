/*
 * Announces the sample person, makes the one query and prints the answer if it holds something.
 * is_present decides that by the JSON type of the parsed value, so the printing step never has to
 * look inside the answer.
 */
#include "probe/probe_run.h"

#include "probe/pretty_print.h"

namespace avans::probe {

// Every answer the query accepts is printed in full.
static_assert(kMaxAnswerDepth <= kPrintDepth);

bool is_present(const nlohmann::json& answer) {
  switch (answer.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return false;
    case nlohmann::json::value_t::boolean:
      return answer.get<bool>();
    case nlohmann::json::value_t::number_integer:
      return answer.get<std::int64_t>() != 0;
    // The parser stores integers without a minus sign as unsigned, so a body of 0 lands here.
    case nlohmann::json::value_t::number_unsigned:
      return answer.get<std::uint64_t>() != 0;
    case nlohmann::json::value_t::number_float:
      return answer.get<double>() != 0.0;
    case nlohmann::json::value_t::string:
      return !answer.get_ref<const std::string&>().empty();
    default:
      return !answer.empty();  // lists and maps
  }
}

void run_probe(const ProbeSettings& settings, std::ostream& out, const QueryLimits& limits) {
  // std::endl flushes, so the announcement is visible while the query below may still be waiting.
  out << "Отправка запроса для: " << kSampleFullName << ", " << kSampleBirthDate << "..."
      << std::endl;
  const nlohmann::json answer =
      check_terrorist(kSampleFullName, kSampleBirthDate, settings, out, limits);
  // Null also stands for a failed query, whose line check_terrorist has already printed.
  if (!is_present(answer)) return;
  out << "\n--- Ответ от API ---\n" << pretty_print(answer) << '\n';
}

}  // namespace avans::probe
