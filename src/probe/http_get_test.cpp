#include "probe/http_get.h"

#include <gtest/gtest.h>

#include "probe/test_servers.h"

namespace avans::probe {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::ScriptedServer;

HttpGetRequest request_to(const ScriptedServer& server) {
  HttpGetRequest request;
  request.url = server.url() + "/api/terrorist";
  request.connect_timeout = 1s;
  request.silence_timeout = 1s;
  return request;
}

TEST(HttpGet, RefusesABodyLargerThanTheLimit) {
  ScriptedServer server(
      ScriptedServer::respond(200, "OK", "application/json", "[" + std::string(5000, ' ') + "]"));
  HttpGetRequest request = request_to(server);
  request.max_body_bytes = 4096;
  const HttpGetResult too_large = http_get(request);
  EXPECT_EQ(too_large.outcome, HttpOutcome::kOtherFailure);
  EXPECT_EQ(too_large.description, "ответ сервера длиннее 4096 байт");

  request.max_body_bytes = 5002;
  const HttpGetResult fits = http_get(request);
  EXPECT_EQ(fits.outcome, HttpOutcome::kResponse);
  EXPECT_EQ(fits.body.size(), 5002u);
}

TEST(HttpGet, TakesTheReasonOfTheFinalStatusLine) {
  ScriptedServer server([](Connection& c) {
    c.send("HTTP/1.1 100 Continue\r\n\r\n");
    c.send("HTTP/1.1 418 Short And Stout\r\nContent-Length: 0\r\n\r\n");
  });
  const HttpGetResult result = http_get(request_to(server));
  EXPECT_EQ(result.outcome, HttpOutcome::kResponse);
  EXPECT_EQ(result.status, 418);
  EXPECT_EQ(result.reason, "Short And Stout");
}

TEST(HttpGet, CutsOffSilenceAfterTheLimitNotBefore) {
  ScriptedServer server([](Connection& c) { c.pause(10s); });
  HttpGetRequest request = request_to(server);
  request.silence_timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http_get(request).outcome, HttpOutcome::kResponseTimeout);
  // Bounds loose enough for a busy machine (and for libcurl's rounding of its own timer): the
  // limit did not fire long before its time (the outcome shows the 10 s pause was not waited
  // out).
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 1000ms);
  EXPECT_LT(waited, 60s);
}

TEST(HttpGet, EndsADrippingAnswerAtTheLimitOnTheWhole) {
  // A byte of the body every 200 ms: the server never falls silent for the 1 s silence
  // limit, and the body would take minutes.
  ScriptedServer server([](Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    while (c.pause(200ms)) c.send(" ");
  });
  HttpGetRequest request = request_to(server);
  request.total_timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http_get(request).outcome, HttpOutcome::kResponseTimeout);
  // Bounds loose enough for a busy machine (and for libcurl's rounding of its own timer): the
  // limit did not fire long before its time, and the 200 s body was not waited out.
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 1000ms);
  EXPECT_LT(waited, 60s);
}

}  // namespace
}  // namespace avans::probe
