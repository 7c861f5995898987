/*
 * Feeds JSON bodies to read_check_answer and checks what comes out: a full receipt, one with
 * unusable fields, the codes that carry only a message, and bodies refused outright. The last test
 * calls register_number directly and then through an answer. Each test builds its own input, so
 * they share no state and can run in any order.
 */
#include "fiscal/check_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "common/json_text.h"

namespace avans::fiscal {
namespace {

TEST(CheckAnswer, ReadsTheOperatorsReceiptInTheFormsServicesGiveIt) {
  // Covers trailing spaces, a time without seconds, and register numbers given as text, as an
  // integer and as a double; each must come out in the single form expected below.
  const CheckAnswer answer = read_check_answer(R"({"code": 1, "first": 0, "data": {"json": {
    "user": "ООО \"Лента\" ", "userInn": "7814148471  ", "dateTime": "2024-09-17T18:01",
    "totalSum": 73400, "fiscalDriveNumber": "9960440300000000",
    "fiscalDocumentNumber": 12345, "fiscalSign": 1234567890.0, "operationType": 1,
    "retailPlaceAddress": "г. Москва",
    "items": [{"name": "Молоко", "price": 8990, "sum": 17980, "quantity": 2, "nds": 2},
              {"name": "Весовой сыр", "price": 90000, "sum": 55420, "quantity": 0.616}]}}})");
  ASSERT_EQ(answer.code, 1) << answer.message;
  // ASSERT ends the test here, because the next line dereferences the optional.
  ASSERT_TRUE(answer.receipt);
  const OperatorReceipt& r = *answer.receipt;
  EXPECT_EQ(r.seller, "ООО \"Лента\"");
  EXPECT_EQ(r.inn, "7814148471");
  EXPECT_EQ(r.date_time, "2024-09-17T18:01:00");
  EXPECT_EQ(r.total, 73400);
  EXPECT_EQ(r.fn, "9960440300000000");
  EXPECT_EQ(r.fd, "12345");
  EXPECT_EQ(r.fp, "1234567890");
  EXPECT_EQ(r.operation, 1);
  EXPECT_EQ(r.address, "г. Москва");
  ASSERT_TRUE(r.items);
  ASSERT_EQ(r.items->size(), 2u);
  EXPECT_EQ((*r.items)[1].name, "Весовой сыр");
  EXPECT_EQ((*r.items)[1].quantity, 0.616);
  EXPECT_EQ((*r.items)[1].price, 90000);
  EXPECT_EQ((*r.items)[1].amount, 55420);
}

// Every field is optional: one of the wrong type, size or range is no field, and the others
// stay.
TEST(CheckAnswer, AFieldOfTheWrongKindIsLeftOutAndTheRestKept) {
  // One byte over the limit, the shortest text that is dropped.
  const std::string long_text(kMaxTextBytes + 1, 'x');
  // Each field fails for its own reason: a number where text is needed, 30 February, a negative
  // sum, a letter among digits, a fraction, an operation above 4. Only fiscalSign is usable, and
  // it loses its three leading zeros.
  const Json json = {{"user", long_text},
                     {"userInn", 7814148471},
                     {"dateTime", "2024-02-30T10:00:00"},
                     {"totalSum", -5},
                     {"fiscalDriveNumber", "99604403x"},
                     {"fiscalDocumentNumber", 12.5},
                     {"fiscalSign", "0001234"},
                     {"operationType", 7},
                     {"items", {{{"name", 5}, {"sum", "100"}, {"quantity", -1}}}}};
  const CheckAnswer answer =
      read_check_answer(Json{{"code", 1}, {"data", {{"json", json}}}}.dump());
  ASSERT_TRUE(answer.receipt) << answer.message;
  const OperatorReceipt& r = *answer.receipt;
  EXPECT_FALSE(r.seller || r.inn || r.date_time || r.total || r.fn || r.fd || r.operation);
  EXPECT_EQ(r.fp, "1234");
  // The list survives because its entry is an object, although none of that entry's fields could
  // be read.
  ASSERT_TRUE(r.items);
  EXPECT_EQ((*r.items)[0].name, "");
  EXPECT_FALSE((*r.items)[0].amount || (*r.items)[0].quantity || (*r.items)[0].price);
  // An entry that is no map leaves the receipt without items rather than with some of them.
  const CheckAnswer odd = read_check_answer(R"({"code":1,"data":{"json":{"items":[{},3]}}})");
  ASSERT_TRUE(odd.receipt);
  EXPECT_FALSE(odd.receipt->items);
}

TEST(CheckAnswer, TheOtherCodesCarryTheServicesMessage) {
  // With code 4 `data` is an object and with code 5 it is absent; both must give an empty message
  // and keep their code.
  const struct {
    const char* body;
    int code;
    const char* message;
  } cases[] = {
      {R"({"code": 0, "data": "Check not found"})", 0, "Check not found"},
      {R"({"code": 2, "first": 1, "data": "Данные чека пока не получены"})", 2,
       "Данные чека пока не получены"},
      {R"({"code": 3, "data": "Превышено количество запросов"})", 3,
       "Превышено количество запросов"},
      {R"({"code": 4, "data": {"wait": 60}})", 4, ""},
      {R"({"code": 5})", 5, ""},
  };
  for (const auto& c : cases) {
    const CheckAnswer answer = read_check_answer(c.body);
    EXPECT_EQ(answer.code, c.code) << c.body;
    EXPECT_EQ(answer.message, c.message) << c.body;
    EXPECT_FALSE(answer.receipt) << c.body;
  }
}

TEST(CheckAnswer, ABodyOutsideTheProtocolIsNoAnswer) {
  std::string items = R"({"code":1,"data":{"json":{"items":[)";
  // The loop includes kMaxItems itself, which makes 2001 empty items, one over the limit.
  for (std::size_t i = 0; i <= kMaxItems; ++i) items += i ? ",{}" : "{}";
  items += "]}}}";
  // The bodies fail at different stages: as JSON, as an object, by the code, or for lack of a
  // receipt object. The later ones hold bytes that are not UTF-8, 20 nested arrays against a depth
  // of 16, too many items, and one byte over the size limit.
  const std::string cases[] = {
      "",
      "<html>Bad gateway</html>",
      "[1]",
      R"({"code": "1"})",
      R"({"code": 6, "data": ""})",
      R"({"code": 1, "data": "ok"})",
      R"({"code": 1, "data": {"json": [1]}})",
      std::string(R"({"code": 0, "data": ")") + "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0" + R"("})",
      R"({"code": 1, "data": {"json": {"user": )" + std::string(20, '[') + std::string(20, ']') +
          "}}}",
      items,
      std::string(kMaxAnswerBytes + 1, ' '),
  };
  for (const std::string& body : cases) {
    const CheckAnswer answer = read_check_answer(body);
    // Only the start is printed, since the last body is over 16 MiB long.
    EXPECT_EQ(answer.code, -1) << body.substr(0, 80);
    EXPECT_FALSE(answer.message.empty());
    EXPECT_FALSE(answer.receipt);
  }
}

TEST(CheckAnswer, RegisterNumbersCompareWithoutLeadingZeros) {
  EXPECT_EQ(register_number("0012"), "12");
  EXPECT_EQ(register_number("000"), "0");
  EXPECT_FALSE(register_number(""));
  EXPECT_FALSE(register_number("12a"));
  // register_number does not trim; a caller with padded text has to do it first.
  EXPECT_FALSE(register_number(" 12"));
  // A number too large for the program's integers is no register number, whatever its form.
  const CheckAnswer huge = read_check_answer(
      R"({"code":1,"data":{"json":{"fiscalSign":9223372036854775808.0,"fiscalDriveNumber":1e300}}})");
  // The first number is 2^63, one past INT64_MAX, and 1e300 is far beyond it; both fields are
  // dropped while the receipt itself remains.
  ASSERT_TRUE(huge.receipt);
  EXPECT_FALSE(huge.receipt->fp || huge.receipt->fn);
}

}  // namespace
}  // namespace avans::fiscal
