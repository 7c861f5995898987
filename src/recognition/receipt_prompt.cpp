/*
 * Builds the instruction text once, on the first call, and lends the same string to every caller
 * by reference.
 */
#include "recognition/receipt_prompt.h"

namespace avans::recognition {

const std::string& receipt_prompt() {
  // The literals join with nothing between them, so each line break is a written \n. The generic
  // item name given here is also the one says_nothing_of_a_receipt discounts at 0; the two must
  // agree.
  static const std::string prompt =
      "Проанализируй чек (фискальный или товарный) и извлеки данные строго в JSON:\n"
      "\n"
      "{\n"
      "  \"supplier_name\": \"название организации/ИП\",\n"
      "  \"inn\": \"ИНН (только цифры)\",\n"
      "  \"receipt_number\": \"номер чека\",\n"
      "  \"receipt_date\": \"дата чека в формате ДД.ММ.ГГГГ\",\n"
      "  \"total_amount\": 1234.56,\n"
      "  \"items\": [\n"
      "    {\"name\": \"наименование товара/услуги\", \"quantity\": 1.0, \"unit\": \"шт\", "
      "\"price\": 100.0, \"amount\": 100.0}\n"
      "  ]\n"
      "}\n"
      "\n"
      "Правила:\n"
      "- Если данных нет \u2014 ставь пустую строку или 0\n"
      "- ИНН \u2014 только цифры\n"
      "- Цены и суммы \u2014 числа с двумя десятичными знаками\n"
      "- Если в чеке нет отдельных позиций, создай одну позицию с общим наименованием "
      "\"Товары/услуги\"\n"
      "- Только JSON, без пояснений, без markdown";
  return prompt;
}

}  // namespace avans::recognition
