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
                         {"vat_amount", nullptr},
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
  const std::optional<Json> receipt =
      read_offline_receipt("КАССОВЫЙ ЧЕК\nИТОГ =" + std::string(307, '9') +
                           ".0\nНАЛИЧНЫМИ =" + std::string(307, '9') + ".0");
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

// A total alone is no receipt: a memo has one. Some sign of a cash receipt or an invoice is
// needed besides, unless the fiscal code vouches for it.
TEST(OfflineReceiptText, ATotalWithoutAnySignOfAReceiptIsNone) {
  const char* memo =
      "Служебная записка\nПрошу возместить расходы\nИтого 1 250,00 руб.\nИтого 1 250,00";
  EXPECT_FALSE(read_offline_receipt(memo).has_value());
  for (const char* sign : {"КАССОВЫЙ ЧЕК", "ИНН 7707083893", "ФН 9960440300000000", "ФД: 123",
                           "ООО \"Ромашка\"", "Счёт № 5"}) {
    EXPECT_TRUE(read_offline_receipt(std::string(sign) + "\n" + memo).has_value()) << sign;
  }
  OfflineFiscalHint hint;
  hint.total_amount = 1250;
  EXPECT_TRUE(read_offline_receipt(memo, hint).has_value());
}

// A total read from the text alone needs a second line to say the same: one misread digit in
// it gives no receipt rather than a wrong total.
TEST(OfflineReceiptText, ATextTotalNothingElseAgreesWithIsNotTaken) {
  const struct {
    const char* text;
    std::optional<double> total;
  } cases[] = {
      {"КАССОВЫЙ ЧЕК\nИТОГ =1635.0\nБЕЗНАЛИЧНЫМИ =1635.01", std::nullopt},
      {"КАССОВЫЙ ЧЕК\nИТОГ =735.03", std::nullopt},
      {"КАССОВЫЙ ЧЕК\nИТОГ =735.03\nБЕЗНАЛИЧНЫМИ =735.03", 735.03},
      {"КАССОВЫЙ ЧЕК\nИТОГ =735.03\nПОЛУЧЕНО: 735.03", 735.03},
      // The items, or the VAT of one rate named, vouch for it as well.
      {"КАССОВЫЙ ЧЕК\nХлеб 2 x 45.00 =90.00\nИТОГ =90.00", 90.0},
      {"КАССОВЫЙ ЧЕК\nИТОГ =1221.15\nв т.ч. НДС 20% =203.53", 1221.15},
      {"КАССОВЫЙ ЧЕК\nИТОГ =1221.15\nв т.ч. НДС 20% =203.00", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<Json> receipt = read_offline_receipt(c.text);
    EXPECT_EQ(receipt.has_value(), c.total.has_value()) << c.text;
    if (receipt && c.total) EXPECT_EQ((*receipt)["total_amount"], *c.total) << c.text;
  }
}

struct FieldCase {
  const char* text;
  const char* key;
  Json expected;
};

class OfflineReceiptField : public ::testing::TestWithParam<FieldCase> {};

// The cases' texts are parts of a cash receipt: its heading is added to each.
std::string cash_receipt(const char* text) { return std::string("КАССОВЫЙ ЧЕК\n") + text; }

TEST_P(OfflineReceiptField, IsReadFromTheText) {
  const FieldCase& c = GetParam();
  const std::optional<Json> receipt = read_offline_receipt(cash_receipt(c.text));
  ASSERT_TRUE(receipt.has_value()) << c.text;
  EXPECT_EQ((*receipt)[c.key], c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OfflineReceiptField,
    ::testing::Values(
        // The seller: the line with its legal form, from the form on, an ИНН on it cut off.
        FieldCase{"Продавец: ПАО «Магнит»\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ПАО «Магнит»"},
        FieldCase{"ИП Иванов Иван Иванович\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ИП Иванов Иван Иванович"},
        FieldCase{"OOO Лента ИНН 7707083893\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ООО Лента"},
        FieldCase{"3АО \"Тандер\"\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ЗАО \"Тандер\""},
        FieldCase{"Индивидуальный предприниматель Петров П.П.\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00",
                  "supplier_name", "Индивидуальный предприниматель Петров П.П."},
        FieldCase{"Хлеб и Зрелища\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name", ""},
        FieldCase{"ИП\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name", ""},
        // The fiscal operator's line below the total is not the seller's.
        FieldCase{"Хлеб\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00\nОФД: ООО \"Такском\"", "supplier_name", ""},
        // ИНН: 10 or 12 digits with right check digits; spaces and misread zeros mended.
        FieldCase{"ИНН: 7707 083 893\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", "7707083893"},
        FieldCase{"ИНН 77О7083893\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", "7707083893"},
        FieldCase{"ИHH 500102345600\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", "500102345600"},
        FieldCase{"ИНН 7707083893 КПП 770701001\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  "7707083893"},
        FieldCase{"ИНН/КПП: 7707083893/770701001\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  "7707083893"},
        FieldCase{"ИНН 7707083894\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        FieldCase{"ИНН 77070838\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        FieldCase{"ИНН ОФД 7704211201\nИНН 7707083893\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  "7707083893"},
        // The label misread: the check digits still vouch for the number.
        FieldCase{"HHH 7814148471\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", "7814148471"},
        FieldCase{"ННН 7814148470\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        // The date, as ДД.ММ.ГГГГ whatever way it was printed; impossible dates passed over.
        FieldCase{"05/03/24 14:30\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"Дата 2024-03-05\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"31.02.2024\n29.02.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date",
                  "29.02.2024"},
        FieldCase{"1.000 X 45.00\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", ""},
        // The number: the fiscal document's, else the receipt's own.
        FieldCase{"ЧЕК № 42\nФД № 981\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_number", "981"},
        FieldCase{"Кассовый чек N 42\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_number", "42"},
        FieldCase{"Смена № 5\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_number", ""},
        // The total after ИТОГ, ИТОГО or К ОПЛАТЕ, thousands spaced, on the next line when the
        // columns were read apart; the НДС line is not the total.
        FieldCase{"К ОПЛАТЕ: 1 234,56 руб.\nБЕЗНАЛИЧНЫМИ 1 234,56", "total_amount", 1234.56},
        FieldCase{"Сумма НДС 20% 33.33\nИтого к оплате 200,00", "total_amount", 200.0},
        FieldCase{"ИТОГО\n=2 000.00\nНАЛИЧНЫМИ =2000.00", "total_amount", 2000.0},
        FieldCase{"ИТОГО 1 000.00\nСкидка 100.00\nК ОПЛАТЕ 900.00\nКАРТОЙ 900.00", "total_amount",
                  900.0},
        FieldCase{"ИТОГ =17О.5О\nНАЛИЧНЫМИ =170.50", "total_amount", 170.5},
        // A space inside the amount, before or after its point.
        FieldCase{"ИТОГ =2622 .00\nБЕЗНАЛИЧНЫМИ =2622.00", "total_amount", 2622.0},
        FieldCase{"ИТОГ =1095. 04\nНАЛИЧНЫМИ =1095.04", "total_amount", 1095.04},
        FieldCase{"ИТОГ 430.00 ₽\nКартой 430.00 ₽", "total_amount", 430.0},
        // Legal forms of state and municipal bodies and non-profits.
        FieldCase{"ГБУ \"Автомобильные дороги\"\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ГБУ \"Автомобильные дороги\""},
        FieldCase{"ГКУ «Организатор перевозок»\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ГКУ «Организатор перевозок»"},
        FieldCase{"МБУ Парки города\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "МБУ Парки города"},
        FieldCase{"ФГУП \"Почта\" ИНН 7724261610\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ФГУП \"Почта\""},
        FieldCase{"АНО \"Парковое хозяйство\"\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "АНО \"Парковое хозяйство\""},
        // A seller read in Latin look-alikes is written in Cyrillic.
        FieldCase{"OOO \"CEBEPHAЯ A3C\"\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ООО \"СЕВЕРНАЯ АЗС\""},
        // The fiscal operator's line with its label misread is not the seller's, nor its ИНН.
        FieldCase{"000: 000 «Такском» ИНН 7704211201\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00",
                  "supplier_name", ""},
        FieldCase{"000: 000 «Такском» ИНН 7704211201\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        FieldCase{"0ФД: АО \"ЭСК\"\nИНН 7709364346\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        FieldCase{"ИНН 7704211201\nООО Лента ИНН 7707083893\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  "7707083893"},
        // A seller's quotes read curly, and specks after the closing one.
        FieldCase{"000 \"Агроторг”\" ’\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ООО \"Агроторг\""},
        FieldCase{"МУП “Городские парковки” a\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "МУП \"Городские парковки\""},
        FieldCase{"ООО \"Ромашка\" магазин\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "supplier_name",
                  "ООО \"Ромашка\" магазин"},
        // The ИНН's label misread on the line after the seller's; a phone number there is none.
        FieldCase{"АО \"Тандер\"\nМИНИ 3916350792\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  "3916350792"},
        FieldCase{"АО \"Тандер\"\nТел 3916350792\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn", ""},
        FieldCase{"АО \"Тандер\"\nг. Москва\nМИНИ 3916350792\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "inn",
                  ""},
        // The document's number between the ФН and ФП lines, its label misread.
        FieldCase{"ФН: 9960440372280748\non: 78131\nФП: 1359010701\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00",
                  "receipt_number", "78131"},
        FieldCase{"ФН: 9960440372280748\nКассир: 12\nФП: 1359010701\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00",
                  "receipt_number", ""},
        // An ISO date and time whose T was read as a digit or a stroke.
        FieldCase{"2024-08-24112:54\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "24.08.2024"},
        FieldCase{"2024-08-24T12:54\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "24.08.2024"},
        FieldCase{"2024-08-24|12:54\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "24.08.2024"},
        FieldCase{"2024-08-241\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", ""},
        // A day's leading zero read as 9, 8 or 6; no other digit, and no day that can be, is
        // read again.
        FieldCase{"95.03.2024 14:30\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"85.03.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "05.03.2024"},
        FieldCase{"45.03.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", ""},
        FieldCase{"90.03.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", ""},
        FieldCase{"29.03.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_date", "29.03.2024"},
        // An invoice's number.
        FieldCase{"Счёт № 236 от 12.03.2024\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_number",
                  "236"},
        FieldCase{"СЧЕТ N 17-А\nИТОГО 10.00\nНАЛИЧНЫМИ 10.00", "receipt_number", "17"},
        // The VAT of the "НДС" lines below the total, one a rate; none when it is not charged.
        FieldCase{"ИТОГ =120.00\nСумма НДС 20% =20.00\nНАЛИЧНЫМИ =120.00", "vat_amount", 20.0},
        FieldCase{"ИТОГ =230.00\nНДС 20% =20.00\nНДС 10% =10.00\nКАРТОЙ =230.00", "vat_amount",
                  30.0},
        FieldCase{"ИТОГ =120.00\nБез НДС\nНАЛИЧНЫМИ =120.00", "vat_amount", nullptr},
        FieldCase{"ИТОГ =120.00\nНАЛИЧНЫМИ =120.00", "vat_amount", nullptr}));

struct ItemsCase {
  const char* text;
  Json items;
};

class OfflineReceiptItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(OfflineReceiptItems, AreTakenOnlyWhenClearAndAddingUp) {
  const ItemsCase& c = GetParam();
  const std::optional<Json> receipt = read_offline_receipt(cash_receipt(c.text));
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
        ItemsCase{"Хлеб\n2 x 45.00 = 90.00\nМолоко\nсх 90 90.00\nИТОГ =179.90\nНАЛИЧНЫМИ =179.90",
                  Json::array({generic(179.9)})},
        // Numbers whose product is not the sum are no item.
        ItemsCase{"Хлеб 2 45.00 95.00\nИТОГ =95.00\nКАРТОЙ =95.00", Json::array({generic(95)})},
        // A line of numbers without any name is no item.
        ItemsCase{"2 x 45.00 = 90.00\nИТОГ =90.00\nКАРТОЙ =90.00", Json::array({generic(90)})},
        // Items that add up to the sum before a discount are the sum paid with the discount
        // as a line of its own; without a discount line they are not.
        ItemsCase{"Хлеб 1 x 90.00 = 90.00\nИТОГО 90.00\nСкидка 10.00\nК ОПЛАТЕ 80.00",
                  Json::array({item("Хлеб", 1, "шт", 90, 90), item("Скидка", 1, "шт", -10, -10)})},
        ItemsCase{"Хлеб 1 x 90.00 = 90.00\nИТОГО 90.00\nК ОПЛАТЕ 80.00\nКАРТОЙ 80.00",
                  Json::array({generic(80)})},
        // Units read as Latin look-alikes, or glued to the sign; a quantity read as "З".
        ItemsCase{"Хлеб\n2 wt x 45.00 =90.00\nКефир\n1 wT x 55.50 =55.50\nИТОГ =145.50",
                  Json::array({item("Хлеб", 2, "шт", 45, 90), item("Кефир", 1, "шт", 55.5, 55.5)})},
        ItemsCase{"Вода 2 штх 120.00 =240.00\nИТОГ =240.00",
                  Json::array({item("Вода", 2, "шт", 120, 240)})},
        ItemsCase{"Сок Зх 104.50 =313.50\nИТОГ =313.50",
                  Json::array({item("Сок", 3, "шт", 104.5, 313.5)})},
        // The sign read twice or with colons about it, and a weight's point read with a space.
        ItemsCase{
            "Гречка\n1 wT xX 109.90 =109.90\nХлеб\n1 шт: Хх: 51.99 =51.99\nКолбаса\n"
            "0. 743 кг Х 640.00 =475.52\nИТОГ =637.41",
            Json::array({item("Гречка", 1, "шт", 109.9, 109.9), item("Хлеб", 1, "шт", 51.99, 51.99),
                         item("Колбаса", 0.743, "кг", 640, 475.52)})},
        // The ruble sign after each amount of an e-receipt.
        ItemsCase{"Перевозка пассажиров\n1х 430.00 Р 430.00 Р\nИТОГ 430.00 Р",
                  Json::array({item("Перевозка пассажиров", 1, "шт", 430, 430)})},
        // ... or with the sign after the price read as a digit; a number of its own is kept.
        ItemsCase{"Перевозка пассажиров\n1 x 885.00 2 885.00 P\nИТОГ 885.00 Р",
                  Json::array({item("Перевозка пассажиров", 1, "шт", 885, 885)})},
        ItemsCase{"Перевозка пассажиров\n1х 1065.00 0 1065.00 0\nИТОГ 1065.00 0",
                  Json::array({item("Перевозка пассажиров", 1, "шт", 1065, 1065)})},
        ItemsCase{"Вода\n5 wr x 52.90 =264.50\nИТОГ =264.50",
                  Json::array({item("Вода", 5, "шт", 52.9, 264.5)})},
        ItemsCase{"Вода\n2 x 45.00 13 90.00\nИТОГ =90.00\nКАРТОЙ =90.00",
                  Json::array({generic(90)})},
        // Items at full price, a subtotal and a discount line: the discount joins the items.
        ItemsCase{
            "Капучино\n2 x 180.00 =360.00\nЧизкейк\n1 x 290.00 =290.00\nПОДЫТОГ =650.00\n"
            "СКИДКА =65.00\nИТОГ =585.00",
            Json::array({item("Капучино", 2, "шт", 180, 360), item("Чизкейк", 1, "шт", 290, 290),
                         item("Скидка", 1, "шт", -65, -65)})},
        // An invoice's table rows, with or without their rules.
        ItemsCase{
            "Счёт № 236\nПроживание | 3 сут | 4 500,00 | 13 500,00\nЗавтрак | 3 сут | 450,00 | "
            "1 350,00\nИтого к оплате: 14 850,00 руб.",
            Json::array({item("Проживание", 3, "сут", 4500, 13500),
                         item("Завтрак", 3, "сут", 450, 1350)})},
        ItemsCase{"Проживание 2 сут 3 200,00 6 400,00\nИтого к оплате 6 400,00",
                  Json::array({item("Проживание", 2, "сут", 3200, 6400)})},
        // A name of two lines after the item before it; a heading above the first item is not
        // part of its name.
        ItemsCase{"Приход\nХлеб\n1 x 45.00 =45.00\nСыр Российский 45%\nфасованный\n"
                  "1 x 150.00 =150.00\nИТОГ =195.00",
                  Json::array({item("Хлеб", 1, "шт", 45, 45),
                               item("Сыр Российский 45% фасованный", 1, "шт", 150, 150)})},
        // Latin look-alikes in an item's name.
        ItemsCase{"Mолоко 1 x 89.90 =89.90\nИТОГ =89.90",
                  Json::array({item("Молоко", 1, "шт", 89.9, 89.9)})},
        // Lines after the total (payment, change) are never items.
        ItemsCase{"Хлеб 1 x 90.00 = 90.00\nИТОГ =90.00\nНаличными 1 x 90.00 = 90.00",
                  Json::array({item("Хлеб", 1, "шт", 90, 90)})}));

}  // namespace
}  // namespace avans::offline
