/*
 * Exports one expense report into an Excel template. run_export reads the report, receipts,
 * employee and company from the store, finds and opens a template, computes every placeholder
 * value, fills the sheet and only then saves it, so a failure in an earlier step leaves no output
 * file. Each stage runs inside step(), which nests a failure under the stage's name;
 * export_to_template prints that chain to stderr and throws only the innermost message.
 * TemplateExportRefused marks expected refusals and goes through untouched. The clock and the save
 * are hooks, which export_template_with_bytes uses to keep the bytes it writes.
 */
#include "exports/template_export.h"

#include <exception>
#include <iostream>
#include <stdexcept>

#include "common/local_time.h"
#include "common/utf8_path.h"
#include "exports/amount_in_words.h"
#include "exports/amount_value.h"
#include "exports/bookkeeping_entry.h"
#include "exports/date_parts.h"
#include "exports/export_folder.h"
#include "exports/form_lines.h"
#include "exports/money_text.h"
#include "exports/person_names.h"
#include "exports/safe_number.h"
#include "exports/template_cache.h"
#include "exports/template_fill.h"
#include "platform/environment.h"
#include "store/company.h"
#include "store/narrow_receipts.h"
#include "store/reports.h"
#include "xlsx/xlsx_errors.h"
#include "xlsx/xlsx_workbook.h"
#include "xlsx/zip_archive.h"

namespace avans::exports {
namespace fs = std::filesystem;

namespace {

// Runs one step of the export; a failure leaves with the step's name wrapped around it, so
// that the trace shows the way the failure came.
// An expected failure passes through as it is: it has no trace to show.
template <typename F>
auto step(const std::string& name, F&& body) -> decltype(body()) {
  try {
    // Returning the call works for bodies that return nothing too, so the filling step needs no
    // form of its own.
    return body();
  } catch (const TemplateExportRefused&) {
    throw;
  } catch (...) {
    // Keeps the current exception, whatever its type, inside a runtime_error that carries the
    // step's name. root_message and print_trace later walk this chain.
    std::throw_with_nested(std::runtime_error(name));
  }
}

// The innermost failure's message: the one the user is shown.
std::string root_message(const std::exception& e) {
  try {
    // Throws the nested exception if there is one and does nothing otherwise, so the recursion
    // ends at the exception that wraps no other. For "export_to_template" around "чтение чеков"
    // around a store error, the store error's text is returned.
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    return root_message(inner);
  } catch (...) {
    // Something that is not a std::exception was nested, so it has no message to give.
    return "неизвестная ошибка";
  }
  return e.what();
}

void print_trace(const std::exception& e, std::ostream& out, int depth = 0) {
  if (depth == 0) out << "Непредвиденная ошибка экспорта в шаблон (цепочка вызовов):\n";
  // The indent grows by two spaces a level: two for the outermost step, four for the one inside
  // it. The heading above is printed only at depth 0.
  out << std::string(2 * (depth + 1), ' ') << e.what() << "\n";
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    print_trace(inner, out, depth + 1);
  } catch (...) {
    out << std::string(2 * (depth + 2), ' ') << "неизвестная ошибка\n";
  }
}

Json field(const Json& record, const char* key, const Json& fallback = "") {
  if (!record.is_object()) return "";  // no record: its placeholders give empty text
  // The fallback stands in only for an absent key. A key that is present with null gives null, and
  // the caller has to cope with it.
  return record.contains(key) ? record[key] : fallback;
}

std::optional<fs::path> find_template(const std::optional<fs::path>& template_path) {
  if (template_path && !template_path->empty()) {
    std::error_code ec;
    // A named template that does not exist is no error: the search goes on with the fixed names.
    // The error_code form makes a path that cannot be examined count as missing instead of
    // throwing.
    if (fs::exists(*template_path, ec)) return *template_path;
  }
  // The order of the list is the order of preference; the first file present in the program's
  // folder wins.
  for (const auto& name : fixed_template_names()) {
    const fs::path candidate = platform::program_paths().base_dir / path_from_utf8(name);
    std::error_code ec;
    if (fs::exists(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// The receipts with what the form shows of them alone: the columns it writes and each item's
// name, read without parsing whole items or building whole records. Receipts whose items are
// not of the plain shape are read whole, which words their failure if there is one.
Json form_receipts(const RecordId& report_id) {
  // The callback below reads columns by their position in this array, and member 0 is "name". Keys
  // are taken from the same array, so the two stay in step.
  static constexpr std::string_view kColumns[] = {
      "total_amount",  "receipt_date",    "receipt_number", "supplier_name",
      "debit_account", "accepted_amount", "document_kind"};
  static constexpr std::string_view kMembers[] = {"name"};
  Json receipts = Json::array();
  const bool plain = store::db_each_narrow_receipt(
      report_id, kColumns, kMembers, [&](const store::NarrowReceipt& narrow) {
        Json receipt = Json::object();
        for (std::size_t k = 0; k < std::size(kColumns); ++k) {
          // A column without a value is left out of the record instead of stored as null, so that
          // the fallbacks of field() apply, such as 0 for a missing total.
          if (const Json* value = narrow.column(k)) receipt[std::string(kColumns[k])] = *value;
        }
        Json items = Json::array();
        for (std::size_t i = 0; i < narrow.item_count(); ++i) {
          Json item = Json::object();
          if (const Json* name = narrow.member(i, 0)) item["name"] = *name;
          // An item without a name is still added, as an empty object, so the number of items is
          // kept.
          items.push_back(std::move(item));
        }
        receipt["items"] = std::move(items);
        receipts.push_back(std::move(receipt));
        return true;
      });
  // When the narrow reading reports receipts that are not plain, whatever was gathered so far is
  // dropped and the full records are used for all of them.
  return plain ? receipts : store::db_get_receipts(report_id);
}

struct Totals {
  double advance = 0;
  double total = 0;
};

Totals read_totals(const Json& report, const Json& receipts) {
  Totals t;
  int i = 0;
  for (const auto& receipt : receipts) {
    ++i;
    // A missing total counts as 0. The label numbers receipts from 1, so a bad amount in the
    // second one is reported as "сумма чека 2".
    t.total += amount_value(field(receipt, "total_amount", 0), "сумма чека " + std::to_string(i));
  }
  t.advance = amount_value(field(report, "advance_amount", 0), "сумма аванса");
  return t;
}

// The placeholders of the bookkeeping entry: its lines as a block of `block_lines` shows them
// (an account and its sum as a number; nothing on the lines beyond the accounts), the credit
// account and the entry's total (nothing when no receipt is posted).
void add_entry_placeholders(std::vector<Placeholder>& out, const BookkeepingEntry& entry,
                            int block_lines) {
  const std::vector<EntryLine> lines = lines_within(entry, static_cast<std::size_t>(block_lines));
  for (int n = 1; n <= block_lines; ++n) {
    // Placeholders are numbered from 1 and the vector from 0. With a block of 5 lines and 2 entry
    // lines, numbers 3 to 5 get a null pointer and so blank values, which clears their
    // placeholders instead of leaving them without a value.
    const EntryLine* line = n <= static_cast<int>(lines.size()) ? &lines[n - 1] : nullptr;
    const std::string suffix = std::to_string(n) + "}}";
    out.push_back({kEntryDebitPrefix + suffix, line ? Json(line->debit_account) : Json("")});
    // Sums are held in whole kopecks and divided only here: 12345 becomes 123.45. An unused line
    // gets null, not 0, so that no zero sum is shown.
    out.push_back({kEntrySumPrefix + suffix,
                   line ? Json(static_cast<double>(line->kopecks) / 100.0) : Json(), true});
  }
  // Asks the entry itself and not the lines cut to the block, so the credit account and the total
  // are given even when the sheet has no entry lines.
  const bool posted = !entry.lines.empty();
  out.push_back({"{{ENTRY_CREDIT}}", posted ? Json(entry.credit_account) : Json("")});
  out.push_back({"{{ENTRY_TOTAL}}",
                 posted ? Json(static_cast<double>(entry.posted_kopecks) / 100.0) : Json(), true});
}

FillValues build_values(const Json& report, const Json& employee, const Json& company,
                        const Json& receipts, const Totals& totals, int entry_lines) {
  FillValues v;
  const Json report_date = field(report, "report_date");
  v.date = date_parts(report_date);
  // At most one of balance and overspend is above zero. An advance of 1000 against expenses of
  // 850.50 gives a balance of 149.50 and an overspend of 0; swapped, the overspend is 149.50.
  const Json balance =
      totals.advance > totals.total ? Json(totals.advance - totals.total) : Json(0);
  const Json overspend =
      totals.total > totals.advance ? Json(totals.total - totals.advance) : Json(0);
  const auto advance = split_amount(totals.advance);
  const auto total = split_amount(totals.total);
  const BookkeepingEntry entry = bookkeeping_entry(receipts, company);
  const double accepted_sum = static_cast<double>(entry.accepted_kopecks) / 100.0;
  const auto accepted = split_amount(accepted_sum);
  // The head approves the sum accepted for the books, not the sum advanced or reported.
  v.approved_rubles = accepted.rubles;
  v.approved_kopecks = accepted.kopecks;
  // Raises for 10^12 and more, before anything is written.
  const std::string words = number_to_words_russian(static_cast<double>(total.rubles));
  // Only the whole rubles are put into words; the kopecks have placeholders of their own.
  const std::string accepted_words = number_to_words_russian(static_cast<double>(accepted.rubles));
  // text() hands its value on as it is, while money() passes it through kopeck_amount and sets the
  // placeholder's third field. That is why one figure can appear twice, as with TOTAL_AMOUNT and
  // TOTAL_SUM.
  const auto text = [](const char* name, Json value) { return Placeholder{name, value}; };
  const auto money = [](const char* name, double value) {
    return Placeholder{name, kopeck_amount(value), true};
  };
  v.placeholders = {
      text("{{COMPANY_NAME}}", field(company, "name")),
      text("{{REPORT_NUMBER}}", field(report, "report_number")),
      text("{{REPORT_DATE}}", report_date_text(report_date)),
      text("{{EMPLOYEE_NAME}}", field(employee, "full_name")),
      text("{{EMPLOYEE_POSITION}}", field(employee, "position")),
      text("{{EMPLOYEE_DEPARTMENT}}", field(employee, "department")),
      text("{{EMPLOYEE_PERSONNEL}}", field(employee, "personnel_number")),
      text("{{EXPENSE_PURPOSE}}", field(report, "expense_purpose")),
      text("{{ADVANCE_AMOUNT}}", totals.advance),
      text("{{TOTAL_AMOUNT}}", totals.total),
      text("{{BALANCE}}", balance),
      text("{{DIRECTOR_POSITION}}", field(company, "director_position")),
      text("{{DIRECTOR_NAME}}", field(company, "director_name")),
      text("{{CHIEF_ACCOUNTANT}}", field(company, "chief_accountant")),
      text("{{ACCOUNTANT}}", field(company, "accountant")),
      text("{{DAY}}", v.date.day),
      text("{{MONTH}}", v.date.month),
      text("{{YEAR_SHORT}}", v.date.year_short),
      text("{{ADVANCE_RUB}}", advance.rubles),
      text("{{ADVANCE_KOP}}", advance.kopecks),
      text("{{TOTAL_RUB}}", total.rubles),
      text("{{TOTAL_KOP}}", total.kopecks),
      text("{{TOTAL_WORDS}}", words),
      // The program's own, after those of the form's original list.
      text("{{OVERSPEND}}", overspend),
      money("{{ADVANCE_SUM}}", totals.advance),
      money("{{TOTAL_SUM}}", totals.total),
      money("{{BALANCE_SUM}}", balance.get<double>()),
      money("{{OVERSPEND_SUM}}", overspend.get<double>()),
      text("{{COMPANY_OKPO}}", field(company, "okpo")),
      text("{{RECEIPT_COUNT}}", static_cast<std::int64_t>(receipts.size())),
      text("{{TOTAL_WORDS_CAP}}", with_capital_first(words)),
      text("{{EMPLOYEE_SHORT_NAME}}", short_person_name(field(employee, "full_name"))),
      // The sum accepted for the books (the receipts' accepted sums, a receipt without one at
      // its reported total) and the bookkeeping entry.
      money("{{ACCEPTED_SUM}}", accepted_sum),
      text("{{ACCEPTED_RUB}}", accepted.rubles),
      text("{{ACCEPTED_KOP}}", accepted.kopecks),
      text("{{ACCEPTED_WORDS_CAP}}", with_capital_first(accepted_words)),
      money("{{NOT_ACCEPTED_SUM}}", static_cast<double>(entry.not_accepted_kopecks()) / 100.0),
  };
  // The line count comes from the opened template, so the numbered entry placeholders match the
  // block that the sheet really has.
  add_entry_placeholders(v.placeholders, entry, entry_lines);
  for (Placeholder& p : name_and_card_placeholders(employee, company)) {
    v.placeholders.push_back(std::move(p));
  }
  return v;
}

// A report without the field is named "отчет", and an empty text stays empty. A number that is
// present but not text, such as 15 or null, is refused.
std::string file_number(const Json& report) {
  const Json number = field(report, "report_number", "отчет");
  if (!number.is_string()) {
    throw std::runtime_error("Номер отчета не является текстом: " + to_json_line(number));
  }
  return number.get<std::string>();
}

// "АО-1_<safe number>_<time>.xlsx", the number shortened when the name would be too long.
fs::path file_name(const std::string& number, const std::string& time) {
  // The number "12/2024" at "20240305_1430" gives "АО-1_12_2024_20240305_1430.xlsx".
  return path_from_utf8(file_name_with_number("АО-1_", number, "_" + time + ".xlsx"));
}

fs::path save_workbook(const xlsx::Workbook& workbook, const Json& report,
                       const TemplateExportHooks& hooks) {
  // Read before the first save, so a number that cannot be used stops the export with no file
  // written.
  const std::string number = file_number(report);
  const fs::path folder = export_folder();
  const fs::path first = folder / file_name(number, local_time_text(hooks.now(), "%Y%m%d_%H%M"));
  try {
    hooks.save(workbook, first);
    return first;
  } catch (const xlsx::SaveRefusedError&) {
    // Most often the file of that name is open in another program: keep it, use seconds.
  }
  // The clock is asked again, so the name carries the time of the second attempt, for example
  // 20240305_143007 after 20240305_1430.
  const fs::path second = folder / file_name(number, local_time_text(hooks.now(), "%Y%m%d_%H%M%S"));
  // There is no third name: a refusal here leaves as the failure of the saving step. Errors other
  // than SaveRefusedError never get this far, since the first attempt lets them through.
  hooks.save(workbook, second);
  return second;
}

TemplateExportHooks default_hooks() {
  return {[] { return std::chrono::system_clock::now(); },
          [](const xlsx::Workbook& wb, const fs::path& path) { wb.save(path); }};
}

fs::path run_export(const RecordId& report_id, const std::optional<fs::path>& template_path,
                    const TemplateExportHooks& hooks) {
  const Json report = step("чтение отчета", [&] { return store::db_get_report(report_id); });
  // Thrown outside the inner steps, but still inside the outer one in export_to_template, which
  // lets this type pass without wrapping it.
  if (report.is_null()) throw TemplateExportRefused("Отчет не найден");
  const Json receipts = step("чтение чеков", [&] { return form_receipts(report_id); });
  if (!receipts.is_array() || receipts.empty()) {
    throw TemplateExportRefused("Нет чеков для экспорта");
  }
  Json employee;
  // The employee is optional. With no id, or an empty one, the record stays null and field() turns
  // its placeholders into empty text.
  const Json employee_id = field(report, "employee_id");
  if (employee_id.is_string() && !employee_id.get<std::string>().empty()) {
    employee =
        step("чтение сотрудника", [&] { return store::db_get_employee(RecordId(employee_id)); });
  }
  const Json company = step("чтение организации", [] { return store::db_get_company(); });

  const auto template_file = find_template(template_path);
  if (!template_file) throw TemplateExportRefused("Шаблон не найден");
  auto workbook = step("открытие шаблона " + template_file->string(), [&] {
    // The replacement error is thrown plainly, without nesting the original, so root_message stops
    // at this wording and the user sees it.
    try {
      return open_template(*template_file);
    } catch (const xlsx::UnsafeWorkbookError& e) {
      // Refused at open, so nothing has been written.
      throw std::runtime_error("Шаблон повреждён или слишком велик: " + e.reason());
    }
  });

  const FillValues values = step("расчет значений", [&] {
    // The totals are computed within this step, so a bad amount is traced to it, and before the
    // sheet is touched. The entry block is measured now because filling comes next.
    return build_values(report, employee, company, receipts, read_totals(report, receipts),
                        entry_block_lines(workbook->active_sheet()));
  });
  step("заполнение листа", [&] { fill_template(*workbook, values, receipts, std::cout); });
  return step("сохранение книги", [&] { return save_workbook(*workbook, report, hooks); });
}

}  // namespace

const std::vector<std::string>& fixed_template_names() {
  // Static, so the returned reference stays valid for as long as the program runs. The first two
  // names differ only in the dash, an em dash or a hyphen.
  static const std::vector<std::string> names = {
      "Заполненный шаблон авансового отчета \u2014 Excel.xlsx",
      "Заполненный шаблон авансового отчета - Excel.xlsx",
      "template.xlsx",
  };
  return names;
}

fs::path export_to_template(const RecordId& report_id,
                            const std::optional<fs::path>& template_path) {
  return export_to_template(report_id, template_path, default_hooks());
}

fs::path export_to_template(const RecordId& report_id, const std::optional<fs::path>& template_path,
                            const TemplateExportHooks& hooks) {
  try {
    // The outer step also wraps exceptions that do not derive from std::exception, so the handler
    // for std::exception below receives those as well.
    return step("export_to_template", [&] { return run_export(report_id, template_path, hooks); });
  } catch (const TemplateExportRefused&) {
    throw;
  } catch (const std::exception& e) {
    print_trace(e, std::cerr);
    // The caller gets a plain runtime_error with the innermost message; the original type and the
    // chain of steps survive only in the trace printed above.
    throw std::runtime_error(root_message(e));
  }
}

SavedTemplateExport export_template_with_bytes(const RecordId& report_id) {
  // This is a first choice, not a requirement: if Excel.xlsx is absent, find_template falls back
  // to the fixed names.
  const fs::path excel = platform::program_paths().base_dir / "Excel.xlsx";
  SavedTemplateExport saved;
  TemplateExportHooks hooks = default_hooks();
  hooks.save = [&saved](const xlsx::Workbook& wb, const fs::path& path) {
    // The workbook is serialised once and the same bytes are written and returned, so the caller's
    // copy matches the file.
    std::string bytes = wb.to_bytes();
    xlsx::write_file_replacing(path, bytes);
    // Set only after the write has succeeded. If the first name is refused and the second works,
    // the bytes belong to the file that saved.path names.
    saved.bytes = std::move(bytes);
  };
  saved.path = export_to_template(report_id, excel, hooks);
  return saved;
}

}  // namespace avans::exports
