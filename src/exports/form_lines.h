// The lines of the АО-1 form that name documents, people and the organisation: a receipt's
// line in column 4 of the expense table ("Кассовый чек № 0178 от 04.03.2024, ООО Ромашка" and,
// below it, what was bought), grown in height to show all of it; every signature's name
// shortened the one way ("Петров П. П."); the employee's name in the genitive for the tear-off
// receipt ("Принят к проверке от Иванова Ивана Петровича"); and the organisation card's КПП,
// address and structural subdivision.
#pragma once

#include <vector>

#include "common/json_text.h"
#include "exports/template_fill.h"
#include "xlsx/xlsx_sheet.h"

namespace avans::exports {

// The expense table's column of the document's name, column 4 of the form.
constexpr int kDocumentColumn = 16;

// "<kind> № <number> от <date>, <supplier>", each part left out when the receipt has none (the
// kind is "Кассовый чек" when none is set; an ISO date reads ДД.ММ.ГГГГ), then on a line of its
// own the expense: the items' names joined and shortened (receipt_item_text). Throws as
// receipt_item_text does.
Json receipt_document_text(const Json& receipt);

// A receipt's date as the form prints it: one stored as ГГГГ-ММ-ДД (as the pages store a typed
// date) reads ДД.ММ.ГГГГ; any other value as it is.
Json form_date(const Json& stored);

// The placeholders of these lines, applied after the others:
//  {{DIRECTOR_SHORT_NAME}}, {{CHIEF_ACCOUNTANT_SHORT_NAME}}, {{ACCOUNTANT_SHORT_NAME}}: the
//    company's people as "Петров П. П.";
//  {{EMPLOYEE_NAME_GENITIVE}}: the employee's full name in the genitive;
//  {{COMPANY_KPP}}, {{COMPANY_ADDRESS}}, {{COMPANY_SUBDIVISION}}: the card's fields;
//  {{COMPANY_DETAILS}}: "ИНН ..., КПП ..., <address>", the parts the card has;
//  {{SUBDIVISION}}: the employee's department, or the organisation's subdivision when the
//    employee has none.
std::vector<Placeholder> name_and_card_placeholders(const Json& employee, const Json& company);

// The lines a text takes when wrapped at `characters` a line (words kept whole where they fit;
// "\n" starts a line).
int wrapped_lines(const std::string& text, int characters);

// Grows the row so that the wrapped text of the cell (the top-left cell of its merged range,
// written in the form's 8-point font) shows whole; a row already tall enough keeps its height.
void fit_row_to_text(xlsx::Worksheet& sheet, int row, int column, const std::string& text);

}  // namespace avans::exports
