/*
 * Compares the envelope as serialized text, so key order counts too; an empty message still keeps
 * its key.
 */
#include "shell/operations/envelope.h"

#include <gtest/gtest.h>

namespace avans::shell {
namespace {

TEST(FailureEnvelope, IsSuccessFalseThenTheMessage) {
  EXPECT_EQ(failure_envelope("Отчет не найден").dump(),
            R"({"success":false,"error":"Отчет не найден"})");
  EXPECT_EQ(failure_envelope("").dump(), R"({"success":false,"error":""})");
}

}  // namespace
}  // namespace avans::shell
