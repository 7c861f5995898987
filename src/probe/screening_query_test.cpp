/*
 * Runs check_terrorist against local servers and checks both things a caller can observe: the
 * value returned and the text printed. Most tests script a server's behaviour, pass its address to
 * query(), which applies the short limits and captures the output, and then compare the resulting
 * Outcome. Where it matters, the request heads the server recorded show what was sent, or that
 * nothing was. The expected lines are written out here in full, so a change of wording in the
 * query code fails the tests.
 */
#include "probe/screening_query.h"

#include <gtest/gtest.h>

#include <sstream>

#include "probe/test_servers.h"

namespace avans::probe {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::Connection;
using testing::ScriptedServer;

// Short words keep the encoded form below readable: "Л" is the bytes D0 9B, and the two spaces
// become "+".
constexpr char kFio[] = "Ли Ян Ру";
constexpr char kDate[] = "01.02.2000";
constexpr char kQuery[] = "data=01.02.2000&fio=%D0%9B%D0%B8+%D0%AF%D0%BD+%D0%A0%D1%83";
// These three lines are complete, newline included. kUnexpected has no newline because a
// description follows it.
constexpr char kNoConnection[] = "Ошибка подключения: проверьте сеть или доступность сервера.\n";
constexpr char kTimedOut[] = "Ошибка: Время ожидания ответа истекло.\n";
constexpr char kNotJson[] = "Ошибка: Сервер вернул ответ не в формате JSON.\n";
constexpr char kUnexpected[] = "Произошла непредвиденная ошибка: ";

// Short limits keep the misbehaving-server cases quick; the program's own test waits the
// full ten seconds once. The limit on the whole stays well above the slow answer's 2.5 s, which
// a starved test program on a busy machine stretches.
constexpr QueryLimits kShort{1000ms, 1000ms, 8000ms};

// Null in `answer` with nothing in `printed` means the service really answered null; a failed
// query always leaves a line.
struct Outcome {
  json answer;
  std::string printed;
};

// Makes one query about the fixed person. An empty ca_bundle leaves the system's authorities in
// charge, so only tests that pass a file can reach an HttpsServer.
Outcome query(const std::string& address, const std::string& key = "",
              const std::string& ca_bundle = "") {
  std::ostringstream out;
  // The braces fill ProbeSettings by position: address, key, ca_bundle. Reordering its string
  // fields would still compile and would mix these up.
  json answer = check_terrorist(kFio, kDate, {address, key, ca_bundle}, out, kShort);
  return {std::move(answer), out.str()};
}

// Builds the status line and headers. Each header in `extra` must bring its own "\r\n", as the
// last "\r\n" added here is the blank line that ends the head.
std::string http_head(int status, const std::string& reason, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra + "\r\n";
}

TEST(CheckTerrorist, SendsTheQueryAndReturnsTheAnswer) {
  ScriptedServer server(
      ScriptedServer::respond(200, "OK", "application/json", R"({"found": false, "lists": []})"));
  // The slash at the end must be dropped, or the request line checked below would start with
  // "//api/terrorist".
  const Outcome outcome = query(server.url() + "/", "s3cret-key");
  EXPECT_EQ(outcome.answer, json::parse(R"({"found": false, "lists": []})"));
  EXPECT_EQ(outcome.printed, "");
  ASSERT_EQ(server.request_heads().size(), 1u);
  const std::string head = server.request_heads()[0];
  EXPECT_TRUE(head.starts_with("GET /api/terrorist?" + std::string(kQuery) + " HTTP/1.1\r\n"))
      << head;
  EXPECT_EQ(testing::header_value(head, "X-API-Key"), "s3cret-key");
}

TEST(CheckTerrorist, SendsTheKeyHeaderEvenWhenEmpty) {
  ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", "{}"));
  EXPECT_EQ(query(server.url()).answer, json::object());
  EXPECT_EQ(testing::header_value(server.request_heads().at(0), "X-API-Key"), "");
}

TEST(CheckTerrorist, AcceptsAnyJsonValue) {
  // Scalars count as answers too, as does whitespace around the value. The "null" case must print
  // nothing, which is what sets it apart from a failure.
  for (const char* body : {"[1, 2]", "\"да\"", "0", "null", " true \n"}) {
    ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", body));
    const Outcome outcome = query(server.url());
    EXPECT_EQ(outcome.answer, json::parse(body)) << body;
    EXPECT_EQ(outcome.printed, "") << body;
  }
}

TEST(CheckTerrorist, ReportsAFailingStatusWithCodeReasonAndAddress) {
  // The last two cases send no phrase. 503 has a standard one, which appears in the line; 599 has
  // none, so its line has no colon after "Server Error".
  const struct {
    int status;
    const char* reason_sent;
    const char* description;
  } cases[] = {
      {404, "Not Found", "404 Client Error: Not Found"},
      {403, "Доступ запрещён", "403 Client Error: Доступ запрещён"},
      {503, "", "503 Server Error: Service Unavailable"},  // no phrase sent: the standard one
      {599, "", "599 Server Error"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(
        ScriptedServer::respond(c.status, c.reason_sent, "application/json", R"({"error": "x"})"));
    const Outcome outcome = query(server.url(), "s3cret-key");
    EXPECT_TRUE(outcome.answer.is_null());
    // The whole line is compared, so the key passed above cannot appear anywhere in it.
    EXPECT_EQ(outcome.printed, "HTTP ошибка: " + std::string(c.description) +
                                   " for url: " + server.url() + "/api/terrorist?" + kQuery + "\n");
  }
}

TEST(CheckTerrorist, StatusesBelow400ReadTheBody) {
  // 302 lies outside the 400 to 599 range that is reported as an HTTP error, so its HTML body
  // reaches the JSON check and fails there.
  ScriptedServer server(ScriptedServer::respond(302, "Found", "text/html", "<a href=x>x</a>"));
  EXPECT_EQ(query(server.url()).printed, kNotJson);
}

// Covers the ways an exchange can go wrong, and which line each must give. Ending before any
// answer counts as no connection, falling silent or taking too long as a timeout, and a body that
// breaks off or cannot be decoded as an unexpected error with a description.
TEST(CheckTerrorist, TellsTheFailureKindsApart) {
  const std::string html = "<html><body>Сервис временно недоступен</body></html>";
  const struct {
    const char* name;
    ScriptedServer::Script script;
    const char* printed;  // a line ending in ": " is followed by a description
  } cases[] = {
      {"html page", ScriptedServer::respond(200, "OK", "text/html", html), kNotJson},
      {"empty body", ScriptedServer::respond(200, "OK", "application/json", ""), kNotJson},
      {"closed without answer", [](Connection&) {}, kNoConnection},
      {"reset before answer", [](Connection& c) { c.reset(); }, kNoConnection},
      {"headers then silence",
       [](Connection& c) {
         // Promises two bytes and sends none. The 5 s pause is well past the 1 s limit on silence,
         // so that limit ends the query even though the head has arrived.
         c.send(http_head(200, "OK", "Content-Length: 2\r\n"));
         c.pause(5s);
       },
       kTimedOut},
      {"silence", [](Connection& c) { c.pause(5s); }, kTimedOut},
      {"a byte now and then, without end",
       [](Connection& c) {
         // A byte every 200 ms never reaches the 1 s limit on silence, and the promised 100 bytes
         // would take 20 s. Only the 8 s limit on the whole exchange can end this case.
         c.send(http_head(200, "OK", "Content-Length: 100\r\n"));
         while (c.pause(200ms)) c.send(" ");
       },
       kTimedOut},
      {"body cut short",
       [](Connection& c) { c.send(http_head(200, "OK", "Content-Length: 100\r\n") + "{\"a\":"); },
       kUnexpected},
      {"reset during body",
       [](Connection& c) {
         // Five of the promised 100 bytes, so the answer has begun when the connection is reset.
         c.send(http_head(200, "OK", "Content-Length: 100\r\n") + "{\"a\":");
         // Gives the client time to read those bytes. A reset sent at once could make it lose
         // them, and the case would look like "reset before answer".
         c.pause(200ms);
         c.reset();
       },
       kUnexpected},
      {"undecodable body",
       [](Connection& c) {
         // The length matches the 9 bytes of "not gzip!", so the transfer itself completes and
         // only the decoding fails.
         c.send(http_head(200, "OK", "Content-Encoding: gzip\r\nContent-Length: 9\r\n") +
                "not gzip!");
       },
       kUnexpected},
  };
  for (const auto& c : cases) {
    // A new server for each case, so nothing a script did to its connection carries over to the
    // next.
    ScriptedServer server(c.script);
    const Outcome outcome = query(server.url());
    EXPECT_TRUE(outcome.answer.is_null()) << c.name;
    const std::string printed = c.printed;
    // The wording of the description is left open; what is checked is that the prefix comes first
    // and that the output is one line.
    if (printed.ends_with(": ")) {
      EXPECT_TRUE(outcome.printed.starts_with(printed)) << c.name << ": " << outcome.printed;
      // The first newline is also the last character, so exactly one line was printed.
      EXPECT_EQ(outcome.printed.find('\n'), outcome.printed.size() - 1) << c.name;
      // The 1 is the final newline; anything beyond it is a description that is not empty.
      EXPECT_GT(outcome.printed.size(), printed.size() + 1) << c.name;
    } else {
      EXPECT_EQ(outcome.printed, printed) << c.name;
    }
  }
}

// `depth` lists inside one another around `inside`.
std::string nested_lists(size_t depth, const std::string& inside = "1") {
  // nested_lists(2) gives "[[1]]". The value in the middle adds no level unless it holds brackets
  // outside a string.
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// `depth` maps inside one another, each under the key "к".
std::string nested_maps(size_t depth) {
  std::string text;
  // Each round opens one map and leaves its value to the next, so nested_maps(2) gives {"к": {"к":
  // null}}.
  for (size_t i = 0; i < depth; ++i) text += R"({"к": )";
  return text + "null" + std::string(depth, '}');
}

TEST(CheckTerrorist, RefusesAnAnswerNestedDeeperThan256) {
  // The limit is inclusive: 256 levels pass and 257 fail, with lists and maps counted together, so
  // one list around 256 maps is already too deep. The string cases hold 300 brackets that would
  // break the limit if they were counted. In the last case the 257 lists sit inside one more, and
  // they would be missed if the string before them were taken to run on.
  const struct {
    const char* name;
    std::string body;
    bool accepted;
  } cases[] = {
      {"256 lists", nested_lists(256), true},
      {"257 lists", nested_lists(257), false},
      {"256 maps", nested_maps(256), true},
      {"maps and lists, 257 in all", "[" + nested_maps(256) + "]", false},
      {"100000 lists", nested_lists(100'000), false},
      // Brackets inside strings open nothing, escaped quotes end no string, and an escaped
      // backslash does not hide the quote after it.
      {"brackets in a string", nested_lists(256, R"(")" + std::string(300, '[') + R"(")"), true},
      {"escaped quote", nested_lists(1, R"("\")" + std::string(300, '{') + R"(")"), true},
      {"escaped backslash", R"(["\\", )" + nested_lists(257) + "]", false},
  };
  for (const auto& c : cases) {
    ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", c.body));
    const Outcome outcome = query(server.url());
    if (c.accepted) {
      EXPECT_EQ(outcome.printed, "") << c.name;
      // Comparing inside EXPECT_TRUE means a failure reports just the case name, without writing
      // out two values up to 256 levels deep.
      EXPECT_TRUE(outcome.answer == json::parse(c.body)) << c.name;
    } else {
      // The same line as for malformed text, although these bodies are valid JSON.
      EXPECT_EQ(outcome.printed, kNotJson) << c.name;
      EXPECT_TRUE(outcome.answer.is_null()) << c.name;
    }
  }
}

TEST(CheckTerrorist, WaitsForEachPieceOfASlowAnswerNotForTheWhole) {
  // A byte comes every 85 ms for about 2.5 s, well past the 1 s limit on silence and
  // within the 8 s limit on the whole.
  ScriptedServer server([](Connection& c) {
    // 29 bytes at 85 ms each take 2465 ms.
    const std::string body = R"({"found": true, "slow": "ok"})";
    c.send(http_head(200, "OK", "Content-Length: " + std::to_string(body.size()) + "\r\n"));
    for (char ch : body) {
      // Stops sending as soon as pause returns false.
      if (!c.pause(85ms)) return;
      c.send(std::string(1, ch));
    }
  });
  const Outcome outcome = query(server.url());
  EXPECT_EQ(outcome.printed, "");
  EXPECT_EQ(outcome.answer, json::parse(R"({"found": true, "slow": "ok"})"));
}

TEST(CheckTerrorist, ReportsNoConnectionWhenNothingListens) {
  // The port has no listener, so the attempt to connect is refused instead of running into a
  // limit.
  EXPECT_EQ(query("http://127.0.0.1:" + std::to_string(testing::unused_port())).printed,
            kNoConnection);
}

TEST(CheckTerrorist, ReportsNoConnectionWhenTheHandshakeStalls) {
  // Accepts the connection but never answers the TLS handshake.
  // The server gives up only after 30 s, so ending well before shows the connect limit at work
  // (with room for a busy machine).
  ScriptedServer server([](Connection& c) { c.pause(30s); }, /*read_request=*/false);
  const auto start = std::chrono::steady_clock::now();
  // The address is put together by hand to say https, while the server behind it never speaks TLS.
  const Outcome outcome = query("https://127.0.0.1:" + std::to_string(server.port()));
  // The handshake belongs to connecting, so running out of time in it gives the connection line
  // and not the timeout line.
  EXPECT_EQ(outcome.printed, kNoConnection);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(CheckTerrorist, VerifiesTheServersCertificate) {
  // The authority issues the server's certificate, and its file is what a client needs to accept
  // it. The two queries below differ only in that file, so the differing results come from
  // certificate checking alone.
  testing::TestAuthority authority;
  testing::HttpsServer server(authority, R"({"статус": "не найден"})");
  // Trusted through the test authority.
  const Outcome trusted = query(server.url(), "k", authority.ca_file());
  EXPECT_EQ(trusted.printed, "");
  EXPECT_EQ(trusted.answer, json::parse(R"({"статус": "не найден"})"));
  // The system's authorities do not know the test authority.
  const Outcome untrusted = query(server.url(), "k");
  // A refused certificate is reported as no connection, without naming the certificate as the
  // cause.
  EXPECT_EQ(untrusted.printed, kNoConnection);
  EXPECT_TRUE(untrusted.answer.is_null());
}

TEST(CheckTerrorist, RefusesAddressesItCannotOrMustNotQuery) {
  const struct {
    std::string address;
    std::string description;
  } cases[] = {
      {"", "не задан адрес сервиса (переменная окружения SCREENING_API_URL)"},
      {"screening.example", "неверный адрес сервиса \"screening.example\": "},
      {"https://", "неверный адрес сервиса \"https://\": "},
      {"ftp://127.0.0.1", "адрес сервиса должен начинаться с https://: \"ftp://127.0.0.1\""},
      // The key would cross the network in the clear.
      {"http://screening.example",
       "адрес сервиса должен начинаться с https://: \"http://screening.example\""},
      {"http://127.0.0.1.example", "адрес сервиса должен начинаться с https://"},
      {"https://screening.example/?a=1",
       "адрес сервиса \"https://screening.example/?a=1\" не должен содержать ? или #"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = query(c.address, "s3cret-key");
    EXPECT_TRUE(outcome.answer.is_null()) << c.address;
    EXPECT_TRUE(outcome.printed.starts_with(kUnexpected + c.description)) << outcome.printed;
    EXPECT_TRUE(outcome.printed.ends_with("\n")) << c.address;
    // These lines quote the address, so this checks that the key is not printed with it. The
    // shorter "s3cret" also catches a key that is only partly shown.
    EXPECT_EQ(outcome.printed.find("s3cret"), std::string::npos);
  }
}

TEST(CheckTerrorist, RefusesAKeyThatWouldAddHeaders) {
  // This server would answer normally, so the failure below can only come from the client refusing
  // the key.
  ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", "{}"));
  const Outcome outcome = query(server.url(), "s3cret\r\nX-Injected: 1");
  // The line names the header but does not repeat its value, which is the key.
  EXPECT_EQ(outcome.printed,
            std::string(kUnexpected) + "заголовок X-API-Key содержит недопустимые символы\n");
  // The key is refused before sending: no request head reached the server, not even one without
  // the extra header.
  EXPECT_TRUE(server.request_heads().empty());
}

}  // namespace
}  // namespace avans::probe
