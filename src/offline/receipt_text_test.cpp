#include "offline/receipt_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace avans::offline {
namespace {

// OCR text as Tesseract gives it for a printed receipt: ООО read as zeros, the Cyrillic х as
// the multiplication sign, the fiscal operator's ИНН below the total.
const char* kReceipt =
    "000 \"Ромашка\"\n"
    "ИНН 7707083893\n"
    "г. Москва, ул. Ленина, д. 1\n"
    "КАССОВЫЙ ЧЕК № 17\n"
    "Приход\n"
    "Хлеб белый\n"
    "\n"
    "2 x 45.00 = 90.00\n"
    "Молоко 3,2%\n"
    "1х 89.90 = 89.90\n"
    "ИТОГ =179.90\n"
    "НАЛИЧНЫМИ =179.90\n"
    "05.03.2024 14:30\n"
    "ФД: 12345\n"
    "ОФД: ООО \"Такском\" ИНН 7704211201\n";

Json item(const char* name, double quantity, const char* unit, double price, double amount) {
  return {
      {"name", name}, {"quantity", quantity}, {"unit", unit}, {"price", price}, {"amount", amount}};
}

Json generic(double total) {
  return {{"name", "Товары/услуги"},
          {"quantity", 1},
          {"unit", "шт"},
          {"price", total},
          {"amount", total}};
}

TEST(OfflineReceiptText, ReadsAPrintedReceiptInTheFormAModelAnswers) {
  const std::optional<Json> receipt = read_offline_receipt(kReceipt);
  ASSERT_TRUE(receipt.has_value());
  const Json expected = {{"supplier_name", "ООО \"Ромашка\""},
                         {"inn", "7707083893"},
                         {"receipt_number", "12345"},
                         {"receipt_date", "05.03.2024"},
                         {"total_amount", 179.9},
                         {"items", Json::array({item("Хлеб белый", 2, "шт", 45, 90),
                                                item("Молоко 3,2%", 1, "шт", 89.9, 89.9)})}};
  EXPECT_EQ(*receipt, expected);
  // Key for key in the order the receipt prompt lists them.
  EXPECT_EQ(receipt->dump(), expected.dump());
}

TEST(OfflineReceiptText, TheFiscalCodeTakesThePlaceOfTheTextsDateTotalAndNumber) {
  OfflineFiscalHint hint;
  hint.receipt_date = "06.03.2024";
  hint.total_amount = 179.9;
  hint.receipt_number = "777";
  Json receipt = *read_offline_receipt(kReceipt, hint);
  EXPECT_EQ(receipt["receipt_date"], "06.03.2024");
  EXPECT_EQ(receipt["receipt_number"], "777");
  EXPECT_EQ(receipt["total_amount"], 179.9);
  EXPECT_EQ(receipt["items"].size(), 2u);  // they still add up to the code's total
  EXPECT_EQ(receipt["inn"], "7707083893");

  // A total the items do not reach: one generic item carries the code's total.
  hint.total_amount = 200;
  receipt = *read_offline_receipt(kReceipt, hint);
  EXPECT_EQ(receipt["total_amount"], 200.0);
  EXPECT_EQ(receipt["items"], Json::array({generic(200)}));

  // The code alone makes a receipt of a text without any total.
  receipt = *read_offline_receipt("ООО \"Ромашка\"\nИНН 7707083893\n", hint);
  EXPECT_EQ(receipt["supplier_name"], "ООО \"Ромашка\"");
  EXPECT_EQ(receipt["receipt_date"], "06.03.2024");
  EXPECT_EQ(receipt["items"], Json::array({generic(200)}));
}

// A total near the largest double stays that total: its rounding to kopecks once overflowed.
TEST(OfflineReceiptText, AHugeTotalStaysFinite) {
  const std::optional<Json> receipt = read_offline_receipt("ИТОГ =" + std::string(307, '9') + ".0");
  ASSERT_TRUE(receipt.has_value());
  const double total = (*receipt)["total_amount"].get<double>();
  EXPECT_TRUE(std::isfinite(total) && total > 9e306) << total;
  EXPECT_EQ((*receipt)["items"][0]["amount"].get<double>(), total);
}

TEST(OfflineReceiptText, WithoutAnyTotalThereIsNoReceipt) {
  EXPECT_FALSE(read_offline_receipt("").has_value());
  EXPECT_FALSE(read_offline_receipt("Летний пейзаж\nс озером 2024\n").has_value());
  // A total line without an amount, and one of zero, are no total either.
  EXPECT_FALSE(read_offline_receipt("ООО \"Ромашка\"\nИТОГ\nСпасибо за покупку\n").has_value());
  EXPECT_FALSE(read_offline_receipt("ИТОГ =0.00\n").has_value());
  // Nor one of more digits than a double holds: it was taken as an infinite total.
  EXPECT_FALSE(read_offline_receipt("ИТОГ =" + std::string(320, '9') + ".00\n").has_value());
}

struct FieldCase {
  const char* text;
  const char* key;
  Json expected;
};

class OfflineReceiptField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(OfflineReceiptField, IsReadFromTheText) {
  const FieldCase& c = GetParam();
  const std::optional<Json> receipt = read_offline_receipt(c.text);
  ASSERT_TRUE(receipt.has_value()) << c.text;
  EXPECT_EQ((*receipt)[c.key], c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineReceiptField,
    ::testing::Values(
        // The seller: the line with its legal form, from the form on, an ИНН on it cut off.
        FieldCase{"Продавец: ПАО «Магнит»\nИТОГО 10.00", "supplier_name", "ПАО «Магнит»"},
        FieldCase{"ИП Иванов Иван Иванович\nИТОГО 10.00", "supplier_name",
                  "ИП Иванов Иван Иванович"},
        FieldCase{"OOO Лента ИНН 7707083893\nИТОГО 10.00", "supplier_name", "ООО Лента"},
        FieldCase{"3АО \"Тандер\"\nИТОГО 10.00", "supplier_name", "ЗАО \"Тандер\""},
        FieldCase{"Индивидуальный предприниматель Петров П.П.\nИТОГО 10.00", "supplier_name",
                  "Индивидуальный предприниматель Петров П.П."},
        FieldCase{"Хлеб и Зрелища\nИТОГО 10.00", "supplier_name", ""},
        FieldCase{"ИП\nИТОГО 10.00", "supplier_name", ""},
        // The fiscal operator's line below the total is not the seller's.
        FieldCase{"Хлеб\nИТОГО 10.00\nОФД: ООО \"Такском\"", "supplier_name", ""},
        // ИНН: 10 or 12 digits with right check digits; spaces and misread zeros mended.
        FieldCase{"ИНН: 7707 083 893\nИТОГО 10.00", "inn", "7707083893"},
        FieldCase{"ИНН 77О7083893\nИТОГО 10.00", "inn", "7707083893"},
        FieldCase{"ИHH 500102345600\nИТОГО 10.00", "inn", "500102345600"},
        FieldCase{"ИНН 7707083893 КПП 770701001\nИТОГО 10.00", "inn", "7707083893"},
        FieldCase{"ИНН/КПП: 7707083893/770701001\nИТОГО 10.00", "inn", "7707083893"},
        FieldCase{"ИНН 7707083894\nИТОГО 10.00", "inn", ""},
        FieldCase{"ИНН 77070838\nИТОГО 10.00", "inn", ""},
        FieldCase{"ИНН ОФД 7704211201\nИНН 7707083893\nИТОГО 10.00", "inn", "7707083893"},
        // The label misread: the check digits still vouch for the number.
        FieldCase{"HHH 7814148471\nИТОГО 10.00", "inn", "7814148471"},
        FieldCase{"ННН 7814148470\nИТОГО 10.00", "inn", ""},
        // The date, as ДД.ММ.ГГГГ whatever way it was printed; impossible dates passed over.
        FieldCase{"05/03/24 14:30\nИТОГО 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"Дата 2024-03-05\nИТОГО 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"31.02.2024\n29.02.2024\nИТОГО 10.00", "receipt_date", "29.02.2024"},
        FieldCase{"1.000 X 45.00\nИТОГО 10.00", "receipt_date", ""},
        // The number: the fiscal document's, else the receipt's own.
        FieldCase{"ЧЕК № 42\nФД № 981\nИТОГО 10.00", "receipt_number", "981"},
        FieldCase{"Кассовый чек N 42\nИТОГО 10.00", "receipt_number", "42"},
        FieldCase{"Смена № 5\nИТОГО 10.00", "receipt_number", ""},
        // The total after ИТОГ, ИТОГО or К ОПЛАТЕ, thousands spaced, on the next line when the
        // columns were read apart; the НДС line is not the total.
        FieldCase{"К ОПЛАТЕ: 1 234,56 руб.", "total_amount", 1234.56},
        FieldCase{"Сумма НДС 20% 33.33\nИтого к оплате 200,00", "total_amount", 200.0},
        FieldCase{"ИТОГО\n=2 000.00", "total_amount", 2000.0},
        FieldCase{"ИТОГО 1 000.00\nСкидка 100.00\nК ОПЛАТЕ 900.00", "total_amount", 900.0},
        FieldCase{"ИТОГ =17О.5О", "total_amount", 170.5}));

struct ItemsCase {
  const char* text;
  Json items;
};

class OfflineReceiptItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(OfflineReceiptItems, AreTakenOnlyWhenClearAndAddingUp) {
  const ItemsCase& c = GetParam();
  const std::optional<Json> receipt = read_offline_receipt(c.text);
  ASSERT_TRUE(receipt.has_value()) << c.text;
  EXPECT_EQ((*receipt)["items"], c.items) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineReceiptItems,
    ::testing::Values(
        // Columns of quantity, price and sum after the name, with a position number.
        ItemsCase{
            "1. Хлеб 2 45.00 90.00\n2. Вода 0,5 л 1 30.00 30.00\nИТОГ 120.00",
            Json::array({item("Хлеб", 2, "шт", 45, 90), item("Вода 0,5 л", 1, "шт", 30, 30)})},
        // Price first, a unit before the sign, a weight as the quantity.
        ItemsCase{"Яблоки\n0.450 кг * 199.00 =89.55\nИТОГ =89.55",
                  Json::array({item("Яблоки", 0.45, "кг", 199, 89.55)})},
        ItemsCase{"Сыр 350.00 x 2 = 700.00\nИТОГ =700.00",
                  Json::array({item("Сыр", 2, "шт", 350, 700)})},
        // The sum on the name's line, quantity and price on the line below.
        ItemsCase{"Хлеб белый   =90.00\n  2 шт x 45.00\nКефир 1% 55.50\n1 x 55.50\nИТОГ =145.50",
                  Json::array({item("Хлеб белый", 2, "шт", 45, 90),
                               item("Кефир 1%", 1, "шт", 55.5, 55.5)})},
        // A misread line: the items no longer add up, so the generic item carries the total.
        ItemsCase{"Хлеб\n2 x 45.00 = 90.00\nМолоко\nсх 90 90.00\nИТОГ =179.90",
                  Json::array({generic(179.9)})},
        // Numbers whose product is not the sum are no item.
        ItemsCase{"Хлеб 2 45.00 95.00\nИТОГ =95.00", Json::array({generic(95)})},
        // A line of numbers without any name is no item.
        ItemsCase{"2 x 45.00 = 90.00\nИТОГ =90.00", Json::array({generic(90)})},
        // Items that add up to the sum before a discount do not make the sum paid.
        ItemsCase{"Хлеб 1 x 90.00 = 90.00\nИТОГО 90.00\nСкидка 10.00\nК ОПЛАТЕ 80.00",
                  Json::array({generic(80)})},
        // Lines after the total (payment, change) are never items.
        ItemsCase{"Хлеб 1 x 90.00 = 90.00\nИТОГ =90.00\nНаличными 1 x 90.00 = 90.00",
                  Json::array({item("Хлеб", 1, "шт", 90, 90)})}));

}  // namespace
}  // namespace avans::offline
