// Runs the built screening-probe program against local servers, as a user would run it.
#include <gtest/gtest.h>

#include <chrono>

#include "probe/test_servers.h"
#include "testing/built_program.h"

namespace avans::probe {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::ScriptedServer;

// Spelled out instead of built from the constants in probe_run.h, so a change to the sample person
// or the wording there fails these tests.
constexpr char kAnnounce[] = "Отправка запроса для: Соколова Анна Викторовна, 07.03.1985...\n";
// The form-encoded query: data comes before fio, a space becomes "+", and each UTF-8 byte of a
// Cyrillic letter becomes %XX, so "С" is sent as %D0%A1.
constexpr char kSampleQuery[] =
    "data=07.03.1985&fio=%D0%A1%D0%BE%D0%BA%D0%BE%D0%BB%D0%BE%D0%B2%D0%B0+%D0%90%D0%BD%D0%BD%D0%B0"
    "+%D0%92%D0%B8%D0%BA%D1%82%D0%BE%D1%80%D0%BE%D0%B2%D0%BD%D0%B0";
// A distinctive value, so that searching a run's output for it cannot match by chance.
constexpr char kKey[] = "s3cret-key-5f2a";

using ProgramRun = avans::testing::BuiltProgramRun;

// Starts the program with exactly these environment variables and waits for it.
ProgramRun run_probe_program(std::vector<std::string> environment) {
  return avans::testing::run_built_program(SCREENING_PROBE_PROGRAM, std::move(environment));
}

// Runs the program fully configured; tests that need a variable left out call run_probe_program
// themselves.
ProgramRun run_against(const std::string& address) {
  return run_probe_program(
      {"SCREENING_API_URL=" + address, std::string("SCREENING_API_KEY=") + kKey});
}

TEST(ScreeningProbeProgram, QueriesTheSamplePersonAndShowsTheAnswer) {
  ScriptedServer server(ScriptedServer::respond(
      200, "OK", "application/json; charset=utf-8",
      R"({"status": "ok", "found": false, "request": {"fio": "Соколова Анна Викторовна",
          "data": "07.03.1985"}, "checked_lists": ["Перечень организаций и физических лиц",
          "Решения МВК о замораживании"]})"));
  const ProgramRun run = run_against(server.url());
  // The keys come out sorted, whatever their order in the body. The checked_lists line would pass
  // 80 characters and breaks one item per line, while the request map fits on a single line.
  EXPECT_EQ(run.output,
            std::string(kAnnounce) +
                "\n--- Ответ от API ---\n"
                "{'checked_lists': ['Перечень организаций и физических лиц',\n"
                "                   'Решения МВК о замораживании'],\n"
                " 'found': False,\n"
                " 'request': {'data': '07.03.1985', 'fio': 'Соколова Анна Викторовна'},\n"
                " 'status': 'ok'}\n");
  EXPECT_EQ(run.exit_status, 0);
  // Stops the test here if no request arrived, since the next line reads element 0.
  ASSERT_EQ(server.request_heads().size(), 1u);
  const std::string head = server.request_heads()[0];
  EXPECT_EQ(testing::request_query(head), kSampleQuery);
  EXPECT_EQ(testing::header_value(head, "X-API-Key"), kKey);
}

TEST(ScreeningProbeProgram, SendsAnEmptyKeyWhenNoneIsConfigured) {
  ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", "[1]"));
  // The environment passed is the whole environment of the program, so SCREENING_API_KEY is truly
  // unset here and reads as an empty string. The header must still be sent, with an empty value.
  const ProgramRun run = run_probe_program({"SCREENING_API_URL=" + server.url()});
  EXPECT_EQ(run.output, std::string(kAnnounce) + "\n--- Ответ от API ---\n[1]\n");
  EXPECT_EQ(testing::header_value(server.request_heads().at(0), "X-API-Key"), "");
}

TEST(ScreeningProbeProgram, ShowsNothingMoreForAnEmptyAnswer) {
  // One body for each kind of value that is_present reads as false. They are valid JSON, so a
  // failure line in the output would fail the comparison just as a printed answer would.
  for (const char* body : {"{}", "[]", "\"\"", "0", "0.0", "false", "null"}) {
    ScriptedServer server(ScriptedServer::respond(200, "OK", "application/json", body));
    const ProgramRun run = run_against(server.url());
    EXPECT_EQ(run.output, kAnnounce) << body;
    EXPECT_EQ(run.exit_status, 0) << body;
  }
}

// Each failure ends as one line after the announcement and exit status 0, so a caller of the
// program cannot tell failure from success by the status.
TEST(ScreeningProbeProgram, PrintsOneLineForEachFailureAndStillSucceeds) {
  const struct {
    const char* name;
    ScriptedServer::Script script;
    std::string line;
  } cases[] = {
      {"html", ScriptedServer::respond(200, "OK", "text/html", "<!DOCTYPE html><p>Привет</p>"),
       "Ошибка: Сервер вернул ответ не в формате JSON."},
      {"not found", ScriptedServer::respond(404, "Not Found", "application/json", "{}"),
       "HTTP ошибка: 404 Client Error: Not Found for url: "},  // the address follows
      {"hang-up", [](Connection& c) { c.reset(); },
       "Ошибка подключения: проверьте сеть или доступность сервера."},
      // 200 KB of lists inside lists: valid JSON, but far deeper than the probe follows.
      {"nested 100000 deep",
       ScriptedServer::respond(200, "OK", "application/json",
                               std::string(100'000, '[') + std::string(100'000, ']')),
       "Ошибка: Сервер вернул ответ не в формате JSON."},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    const ProgramRun run = run_against(server.url());
    std::string line = c.line;
    // The address of the server is known only once it runs, so a line ending in ": " is completed
    // here with the full URL, query included.
    if (line.ends_with(": ")) line += server.url() + "/api/terrorist?" + kSampleQuery;
    EXPECT_EQ(run.output, kAnnounce + line + "\n") << c.name;
    EXPECT_EQ(run.exit_status, 0) << c.name;
    // The HTTP error line quotes the request URL, so this also shows that the key travels outside
    // the URL.
    EXPECT_EQ(run.output.find(kKey), std::string::npos) << c.name;
  }
}

// Shared by the tests where no usable connection comes about: the program prints the same line
// whether the port is closed or the certificate is refused.
void expect_no_connection(const std::string& address) {
  const ProgramRun run = run_against(address);
  EXPECT_EQ(run.output, std::string(kAnnounce) +
                            "Ошибка подключения: проверьте сеть или доступность сервера.\n")
      << address;
  EXPECT_EQ(run.exit_status, 0);
}

TEST(ScreeningProbeProgram, ReportsNoConnectionWhenNothingListens) {
  expect_no_connection("http://127.0.0.1:" + std::to_string(testing::unused_port()));
}

TEST(ScreeningProbeProgram, ReportsNoConnectionToAServerOfAnUntrustedAuthority) {
  // The program reads no certificate setting from its environment, so ca_bundle stays empty and
  // the system's authorities are used. They do not know this freshly made authority, and the
  // handshake fails.
  testing::TestAuthority authority;
  testing::HttpsServer untrusted(authority, "{}");
  expect_no_connection(untrusted.url());
}

TEST(ScreeningProbeProgram, GivesUpOnASilentServerAfterTenSeconds) {
  // The server takes the connection and then says nothing, so it is the limit on silence that ends
  // the run, not the one on connecting. The line printed is therefore the timeout line and not the
  // connection one.
  ScriptedServer server([](Connection& c) { c.pause(30s); });
  const ProgramRun run = run_against(server.url());
  EXPECT_EQ(run.output, std::string(kAnnounce) + "Ошибка: Время ожидания ответа истекло.\n");
  EXPECT_EQ(run.exit_status, 0);
  // Not before the limit, and long before the server's own 30 s (room for a busy machine).
  EXPECT_GE(run.took, 10s);
  EXPECT_LT(run.took, 25s);
}

TEST(ScreeningProbeProgram, ReportsAMissingAddress) {
  // The unset address reads as empty, and query_url refuses it before any exchange. The
  // announcement still comes first, because run_probe prints it before querying.
  const ProgramRun run = run_probe_program({std::string("SCREENING_API_KEY=") + kKey});
  EXPECT_EQ(run.output, std::string(kAnnounce) +
                            "Произошла непредвиденная ошибка: не задан адрес сервиса (переменная "
                            "окружения SCREENING_API_URL)\n");
  EXPECT_EQ(run.exit_status, 0);
}

}  // namespace
}  // namespace avans::probe
