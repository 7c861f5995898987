/*
 * Checks the QR text parser from both sides: texts it must read, down to each field, and texts
 * that break one rule each or are no fiscal data at all.
 */
#include "images/fiscal_qr.h"

#include <gtest/gtest.h>

namespace avans::images {
namespace {

TEST(FiscalQrTest, ReadsTheFieldsInAnyOrder) {
  // One receipt written three ways: keys in another order, then seconds, no kopecks and a line
  // break at the end. All must give the same values.
  const char* texts[] = {
      "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890&n=1",
      "fn=9960440300000000&fp=1234567890&i=12345&n=1&s=2000.00&t=20240305T1430",
      "t=20240305T143000&s=2000&fn=9960440300000000&i=12345&fp=1234567890&n=1\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto data = parse_fiscal_qr(text);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->fn, "9960440300000000");
    EXPECT_EQ(data->fd, "12345");
    EXPECT_EQ(data->fp, "1234567890");
    EXPECT_EQ(data->time, "2024-03-05T14:30:00");
    EXPECT_EQ(data->date(), "05.03.2024");
    EXPECT_EQ(data->kopecks, 200000);
    EXPECT_EQ(data->operation, 1);
    // The third text keeps its line break here, though parsing ignored it.
    EXPECT_EQ(data->raw, text);
  }
}

TEST(FiscalQrTest, KeepsSecondsAndKopecks) {
  // "1.5" is 150 kopecks, and the drive and sign keep their leading zeros because they are held as
  // text.
  const auto data =
      parse_fiscal_qr("t=20231231T235959&s=1.5&fn=0001&i=1&fp=0099&n=2&extra=whatever");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->time, "2023-12-31T23:59:59");
  EXPECT_EQ(data->kopecks, 150);
  EXPECT_DOUBLE_EQ(data->sum(), 1.5);
  EXPECT_EQ(data->fn, "0001");
  EXPECT_EQ(data->fp, "0099");
  EXPECT_EQ(data->operation, 2);
}

TEST(FiscalQrTest, OtherTextsAreNotFiscalData) {
  const char* texts[] = {
      "https://example.ru/?t=20240305T1430&s=2000.00&fn=1&i=1&fp=1&n=1",
      "t=20240305T1430&s=2000.00&fn=9960440300000000&i=12345&fp=1234567890",  // no n
      "t=20240305T1430&t=20240305T1430&s=1&fn=1&i=1&fp=1&n=1",                // t twice
      "t=20240230T1430&s=1&fn=1&i=1&fp=1&n=1",                                // 30 February
      "t=20240305T2430&s=1&fn=1&i=1&fp=1&n=1",                                // hour 24
      "t=20240305T14&s=1&fn=1&i=1&fp=1&n=1",
      "t=20240305 1430&s=1&fn=1&i=1&fp=1&n=1",
      "t=20240305T1430&s=2000,00&fn=1&i=1&fp=1&n=1",  // comma
      "t=20240305T1430&s=2000.001&fn=1&i=1&fp=1&n=1",
      "t=20240305T1430&s=.5&fn=1&i=1&fp=1&n=1",
      "t=20240305T1430&s=-5&fn=1&i=1&fp=1&n=1",
      "t=20240305T1430&s=1&fn=12ab&i=1&fp=1&n=1",
      "t=20240305T1430&s=1&fn=1&i=&fp=1&n=1",
      "t=20240305T1430&s=1&fn=1&i=1&fp=1&n=5",
      "t=20240305T1430&s=1&fn=1&i=1&fp=123456789012345678901&n=1",
      "just text",
      "",
  };
  for (const char* text : texts) EXPECT_FALSE(parse_fiscal_qr(text).has_value()) << text;
  // Valid values at the edges: 29 February of a leap year, midnight, and the highest operation, 4.
  EXPECT_TRUE(parse_fiscal_qr("t=20240229T0000&s=1&fn=1&i=1&fp=1&n=4").has_value());
}

TEST(FiscalQrTest, TakesTheFirstFiscalTextAmongSeveral) {
  // The web address is skipped, and of the two fiscal texts the earlier one wins, document 2 and
  // not 3.
  const auto data =
      first_fiscal_qr({"https://example.ru", "t=20240305T1430&s=10.00&fn=1&i=2&fp=3&n=1",
                       "t=20240306T1430&s=20.00&fn=1&i=3&fp=4&n=1"});
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->fd, "2");
  EXPECT_FALSE(first_fiscal_qr({"https://example.ru"}).has_value());
}

}  // namespace
}  // namespace avans::images
