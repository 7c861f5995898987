// The register of a report's documents ("Реестр документов") for loading into an accounting
// program from a table: a new workbook of one sheet, a header row and one row per receipt in the
// report's order, no merged cells. Money is written as numbers with two decimals (rounded to
// kopecks), dates that read as dates as dates, everything else as text; the debit and credit
// accounts are those of the bookkeeping entry (exports/bookkeeping_entry.h). Saved as
// "Реестр_документов_<safe number>_<YYYYMMDD_HHMM>.xlsx" in the export folder, whole or not at all.
#pragma once

#include <array>
#include <filesystem>

#include "common/record_id.h"
#include "exports/export_clock.h"

namespace avans::exports {

// The header row, in column order.
inline constexpr std::array<const char*, 13> kRegisterHeaders = {"Номер отчёта",
                                                                 "Дата отчёта",
                                                                 "Подотчётное лицо",
                                                                 "Вид документа",
                                                                 "Номер документа",
                                                                 "Дата документа",
                                                                 "Поставщик",
                                                                 "ИНН поставщика",
                                                                 "Сумма по отчёту",
                                                                 "Принято к учёту",
                                                                 "НДС",
                                                                 "Дебет",
                                                                 "Кредит"};

// The kind of a receipt whose record names none.
inline constexpr const char kDefaultDocumentKind[] = "Кассовый чек";

// The path saved, named by the local time `now` gives (the system clock when none is passed).
// Throws std::runtime_error with the message the user is shown: "Отчет не найден", "Нет чеков
// для экспорта", an amount that is no number, a save that fails (nothing is left behind then).
std::filesystem::path export_document_register(const RecordId& report_id);
std::filesystem::path export_document_register(const RecordId& report_id, const ExportClock& now);

}  // namespace avans::exports
