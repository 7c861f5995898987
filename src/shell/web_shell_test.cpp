/*
 * Drives a real WebShell over loopback sockets and checks what goes out on the wire: statuses,
 * headers and bodies. The fixture writes a small web folder, registers its operations, starts the
 * server and only then reads the port, since port 0 becomes a real number only in start(). Most
 * tests talk to that server through one shared HTTP client; the test of refusals at the head uses
 * a raw socket instead, to announce a body and never send it. Tests that need other limits or
 * worker counts start a second shell of their own over the same folder.
 */
#include "shell/web_shell.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/utf8_path.h"
#include "testing/scratch_folder.h"

namespace avans::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sends `head` alone on a connection of its own and returns what comes back before the server
// closes it (or `limit` passes): a body the head announces is never sent.
std::string answer_to_head(int port, const std::string& head, std::chrono::milliseconds limit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  // A failed connect or send leaves `got` empty, which then fails the caller's check of the status
  // line. MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
  // that would end the whole test program.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      // Each wait is at most 50 ms so that the deadline is looked at again even when nothing
      // arrives.
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Zero is the server closing the connection, a negative value an error; both end the answer
      // with what has been gathered. A server that answered but kept the connection open would
      // cost the full `limit`.
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return got;
}

// A server on a free port with a small web folder and three operations: one that echoes its
// arguments (two required, one defaulted), one that fails as a plain read may, one returning
// Cyrillic text.
class WebShellTest : public ::testing::Test {
 protected:
  // The order matters: operations are registered before start(), and the client is built after it,
  // when port() gives the bound port instead of 0.
  void SetUp() override {
    fs::create_directories(web_ / "css");
    std::ofstream(web_ / "index_av.html") << "<p>страница</p>";
    std::ofstream(web_ / "css" / "app.css") << "p{}";
    // The name starts with the folder's own name on purpose: beside "web" lies "web-secret.txt",
    // so a containment check that merely compared path text by prefix would let it through.
    std::ofstream(web_.parent_path() / (path_to_utf8(web_.filename()) + "-secret.txt")) << "secret";
    shell_ = std::make_unique<WebShell>(web_, 0);
    // Three parameters with one default for the last: calls with two or three arguments are
    // accepted.
    shell_->register_operation({"echo", 3, {"third"}, [](const Arguments& a) { return Json(a); }});
    shell_->register_operation({"fails", 0, {}, [](const Arguments&) -> Json {
                                  throw std::runtime_error("database is locked");
                                }});
    shell_->register_operation({"text", 0, {}, [](const Arguments&) { return Json("Отчёт"); }});
    shell_->start();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", shell_->port());
  }
  void TearDown() override { shell_->stop(); }

  // Spelled exactly as the shell's Host check compares it, port included; valid only after
  // start().
  std::string host() const { return "127.0.0.1:" + std::to_string(shell_->port()); }

  httplib::Headers good_headers() const {
    return {{"Host", host()}, {"Origin", "http://" + host()}, {"X-App-Token", shell_->token()}};
  }

  // The result is false when no HTTP response came back at all, so a test checks it before reading
  // the status or body.
  httplib::Result post(const std::string& name, const std::string& body,
                       const httplib::Headers& headers) {
    return client_->Post(("/api/" + name).c_str(), headers, body, "application/json");
  }

  static Json body_of(const httplib::Result& r) { return Json::parse(r->body); }

  // The web folder, with a file beside it that no request may reach.
  testing::ScratchFolder scratch_{"web"};
  // Built from scratch_, so it must stay declared after it; shell_ comes later still and is
  // therefore destroyed before the folder's members.
  const fs::path web_ = scratch_ / "web";
  std::unique_ptr<WebShell> shell_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(WebShellTest, CallReturnsTheResultWithDefaultsFilledIn) {
  auto r = post("echo", R"(["a", {"k": [1, null]}])", good_headers());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // Compared as parsed JSON, so spacing does not count. Two arguments went in and the third came
  // from the defaults.
  EXPECT_EQ(body_of(r), Json::parse(R"(["a", {"k": [1, null]}, "third"])"));
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");

  r = post("echo", R"([1, 2, 3])", good_headers());
  EXPECT_EQ(body_of(r), Json::parse("[1, 2, 3]"));
  r = post("text", "[]", good_headers());
  EXPECT_EQ(r->body, "\"Отчёт\"");
}

TEST_F(WebShellTest, RequestsFromAnywhereButOurPageAreRefused) {
  // Each case spoils one thing and keeps the rest valid, so a 403 points at that one check. The 64
  // zeros have the right length and reach the byte comparison, while the 32-character prefix
  // already fails on length. The last case pairs two names that are each ours: Origin must match
  // the Host of the same request, not just be some accepted name.
  struct Case {
    const char* what;
    httplib::Headers headers;
  } cases[] = {
      {"no token", {{"Host", host()}}},
      {"wrong token", {{"Host", host()}, {"X-App-Token", std::string(64, '0')}}},
      {"token prefix", {{"Host", host()}, {"X-App-Token", shell_->token().substr(0, 32)}}},
      {"rebinding host",
       {{"Host", "evil.example:" + std::to_string(shell_->port())},
        {"X-App-Token", shell_->token()}}},
      {"host without port", {{"Host", "127.0.0.1"}, {"X-App-Token", shell_->token()}}},
      {"other port", {{"Host", "localhost:1"}, {"X-App-Token", shell_->token()}}},
      {"foreign origin",
       {{"Host", host()}, {"Origin", "http://evil.example"}, {"X-App-Token", shell_->token()}}},
      {"file origin", {{"Host", host()}, {"Origin", "null"}, {"X-App-Token", shell_->token()}}},
      {"origin of the other name",
       {{"Host", host()},
        {"Origin", "http://localhost:" + std::to_string(shell_->port())},
        {"X-App-Token", shell_->token()}}},
  };
  for (const Case& c : cases) {
    // Two arguments are a valid call of echo, so nothing but the headers can cause the refusal.
    auto r = post("echo", R"([1, 2])", c.headers);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 403) << c.what;
    EXPECT_TRUE(body_of(r).contains("error")) << c.what;
  }
  // The other name of the same host is ours too.
  const std::string local = "localhost:" + std::to_string(shell_->port());
  auto r = post("echo", "[1, 2]",
                {{"Host", local}, {"Origin", "http://" + local}, {"X-App-Token", shell_->token()}});
  EXPECT_EQ(r->status, 200);
}

TEST_F(WebShellTest, BadCallsAnswerWithTheirStatusAndAnError) {
  // The 404 is decided from the head; the 400s come after the body is read, either because it is
  // not a JSON array or because the argument count does not fit; the 500 is an exception thrown
  // inside the operation.
  struct Case {
    const char* name;
    const char* body;
    int status;
  } cases[] = {
      {"nope", "[]", 404},           {"echo", "", 400},       {"echo", "not json", 400},
      {"echo", R"({"a": 1})", 400},  {"echo", R"("a")", 400}, {"echo", "[1, 2", 400},
      {"echo", "[1]", 400},           // too few
      {"echo", "[1, 2, 3, 4]", 400},  // too many
      {"fails", "[]", 500},
  };
  for (const Case& c : cases) {
    auto r = post(c.name, c.body, good_headers());
    ASSERT_TRUE(r) << c.name << " " << c.body;
    EXPECT_EQ(r->status, c.status) << c.name << " " << c.body;
    const Json body = body_of(r);
    ASSERT_TRUE(body.contains("error")) << c.body;
    EXPECT_FALSE(body["error"].get<std::string>().empty());
  }
  EXPECT_EQ(body_of(post("fails", "[]", good_headers()))["error"], "database is locked");
  // The message names the accepted range: 3 parameters less 1 default gives 2 as the minimum, 3 as
  // the maximum.
  EXPECT_NE(
      body_of(post("echo", "[1]", good_headers()))["error"].get<std::string>().find("от 2 до 3"),
      std::string::npos);
}

TEST_F(WebShellTest, ServesTheWebFolderWithoutCachingAndWithItsPolicy) {
  // No token is sent: pages need only the right Host, the token being demanded under /api/ alone.
  auto r = client_->Get("/index_av.html", {{"Host", host()}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "<p>страница</p>");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy"), "default-src 'self'");
  EXPECT_EQ(client_->Get("/css/app.css", {{"Host", host()}})->status, 200);
  EXPECT_EQ(client_->Get("/missing.html", {{"Host", host()}})->status, 404);
  // Nothing outside the web folder, and nothing for a stranger's host name.
  const std::string outside = "/../" + path_to_utf8(web_.filename()) + "-secret.txt";
  // The body is checked rather than the status, because what counts is that the neighbour's text
  // never comes back.
  EXPECT_NE(client_->Get(outside.c_str(), {{"Host", host()}})->body, "secret");
  // The page exists, so 403 here shows that the Host check comes before any file lookup.
  EXPECT_EQ(client_->Get("/index_av.html", {{"Host", "evil.example"}})->status, 403);
}

TEST_F(WebShellTest, LinksAreServedOnlyWhenTheyStayInsideTheWebFolder) {
  const fs::path secret = web_.parent_path() / (path_to_utf8(web_.filename()) + "-secret.txt");
  fs::create_symlink(secret, web_ / "leak.txt");
  fs::create_symlink("../" + path_to_utf8(secret.filename()), web_ / "css" / "up.css");
  // This link's target stays inside the web folder, so it must be served like the file itself.
  fs::create_symlink("css/app.css", web_ / "app.css");
  // A directory with a page's name: existing inside the folder is not enough, it must be a regular
  // file.
  fs::create_directory(web_ / "folder.html");
  for (const char* path : {"/leak.txt", "/css/up.css", "/folder.html", "/css/../leak.txt"}) {
    auto r = client_->Get(path, {{"Host", host()}});
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_EQ(r->body.find("secret"), std::string::npos) << path;
  }
  auto r = client_->Get("/app.css", {{"Host", host()}});
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "p{}");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/css; charset=utf-8");
}

TEST_F(WebShellTest, ArgumentsNestedTooDeepAreRefusedNotFollowed) {
  // Deep enough that a parser or destructor recursing once per level would risk running out of
  // stack.
  const std::size_t depth = 1'000'000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  auto r = post("echo", deep, good_headers());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  // The outer array holds two arguments, a count echo accepts, so the 400 must come from the
  // nesting and not from the number of arguments.
  const std::string in_a_map =
      R"([{"a": )" + std::string(200'000, '[') + std::string(200'000, ']') + R"(, "b": 1}, 2])";
  r = post("echo", in_a_map, good_headers());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(post("text", "[]", good_headers())->status, 200);  // and the server lives on
}

TEST_F(WebShellTest, ABodyOverTheCapIsRefusedWithAMessageAndTheCallDoesNotRun) {
  WebServerOptions options;
  // 4 MiB gives the figures in the expected message: 4 as the cap, and 4 * 3 / 4 - 1 = 2 for the
  // file, since Base64 takes 4 bytes for 3.
  options.limits.max_body_bytes = 4u << 20;
  WebShell small(web_, 0, options);
  bool ran = false;
  small.register_operation({"take", 1, {}, [&](const Arguments&) {
                              ran = true;
                              return Json(true);
                            }});
  small.start();
  httplib::Client client("127.0.0.1", small.port());
  const std::string host = "127.0.0.1:" + std::to_string(small.port());
  const std::string body = "[\"" + std::string(5u << 20, 'A') + "\"]";
  auto r = client.Post("/api/take", {{"Host", host}, {"X-App-Token", small.token()}}, body,
                       "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(Json::parse(r->body)["error"],
            "Запрос слишком велик: больше 4 МБ. Файл чека должен быть не больше 2 МБ");
  EXPECT_FALSE(ran);
}

// A body is read only for a call of our page to one of its operations: any other request that
// announces one is answered at its head, without waiting for a byte of the body.
TEST_F(WebShellTest, OnlyACallOfAnOperationHasItsBodyRead) {
  // Announces 64 MiB that never follow, so a server waiting for the body could not give the
  // expected answer.
  const std::string fields = "Host: " + host() + "\r\nContent-Length: 67108864\r\n";
  const std::string token = "X-App-Token: " + shell_->token() + "\r\n";
  // The statuses also fix the order of the checks: a POST to a page gets 405 although it announces
  // a body, because the method is looked at before the length, and a call without the token gets
  // 403 before its operation is considered.
  struct Case {
    std::string head;
    const char* status_line;
  } cases[] = {
      {"GET /index_av.html HTTP/1.1\r\n" + fields, "HTTP/1.1 413 "},
      {"HEAD /index_av.html HTTP/1.1\r\n" + fields, "HTTP/1.1 413 "},
      {"POST /index_av.html HTTP/1.1\r\n" + fields, "HTTP/1.1 405 "},
      {"POST /api/nope HTTP/1.1\r\n" + fields + token, "HTTP/1.1 404 "},
      {"PUT /api/echo HTTP/1.1\r\n" + fields + token, "HTTP/1.1 405 "},
      {"POST /api/echo HTTP/1.1\r\n" + fields, "HTTP/1.1 403 "},
  };
  for (const Case& c : cases) {
    // The added blank line ends the head. The 20 s is only a ceiling; a refusal closes the
    // connection and returns sooner.
    const std::string answer = answer_to_head(shell_->port(), c.head + "\r\n", 20s);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.head << "\n" << answer;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.head;
  }
  // A page request without a body, and a call, are served as ever.
  EXPECT_EQ(client_->Get("/index_av.html", {{"Host", host()}, {"Content-Length", "0"}})->status,
            200);
  EXPECT_EQ(post("echo", "[1, 2]", good_headers())->status, 200);
}

// However many calls of an operation marked runs_long wait, the plain calls are answered.
TEST_F(WebShellTest, ALongOperationLeavesThePlainCallsTheirWorkers) {
  WebServerOptions options;
  // With one worker of each kind, a single long call on the plain worker would be enough to block
  // the text call below.
  options.workers = 1;
  options.long_workers = 1;
  WebShell shell(web_, 0, options);
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, released = false;
  shell.register_operation(runs_long({"wait", 0, {}, [&](const Arguments&) {
                                        std::unique_lock lock(mutex);
                                        started = true;
                                        changed.notify_all();
                                        // Waiting gives up the mutex, so the test can take it to
                                        // see `started` and set `released`; the condition guards
                                        // against spurious wake-ups.
                                        changed.wait(lock, [&] { return released; });
                                        return Json(true);
                                      }}));
  shell.register_operation({"text", 0, {}, [](const Arguments&) { return Json("Отчёт"); }});
  shell.start();
  const std::string at = "127.0.0.1:" + std::to_string(shell.port());
  const httplib::Headers headers = {{"Host", at}, {"X-App-Token", shell.token()}};
  // Needs its own thread, as this call does not return until `released` is set.
  std::thread waiting([&] {
    httplib::Client("127.0.0.1", shell.port()).Post("/api/wait", headers, "[]", "application/json");
  });
  {
    std::unique_lock lock(mutex);
    // EXPECT rather than ASSERT: leaving the test here would destroy a joinable thread, which ends
    // the program, and would leave the operation waiting. The same reason puts the check of `r`
    // after the join.
    EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return started; }));
  }
  httplib::Client client("127.0.0.1", shell.port());
  client.set_read_timeout(20, 0);
  auto r = client.Post("/api/text", headers, "[]", "application/json");
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  waiting.join();
  ASSERT_TRUE(r) << "the plain call waited behind the long one";
  EXPECT_EQ(r->body, "\"Отчёт\"");
}

TEST_F(WebShellTest, SecondServerCannotShareThePort) {
  WebShell second(web_, shell_->port());
  // Fails in start(), not in the constructor, which only stores the port.
  EXPECT_THROW(second.start(), std::runtime_error);
  EXPECT_EQ(post("text", "[]", good_headers())->status, 200);  // the first one still serves
}

TEST_F(WebShellTest, TokenIsFreshAndLongAndInThePageAddress) {
  // Never started: the token is made together with the object, so it can be read before serving
  // begins.
  WebShell other(web_, 0);
  EXPECT_EQ(shell_->token().size(), 64u);
  EXPECT_EQ(shell_->token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(other.token(), shell_->token());
  EXPECT_EQ(shell_->page_url("index_av.html"),
            "http://" + host() + "/index_av.html#token=" + shell_->token());
}

TEST_F(WebShellTest, StopEndsServingAndRegisteringANameTwiceIsRefused) {
  // The refused name leaves the registered operation in place.
  EXPECT_THROW(shell_->register_operation({"text", 0, {}, [](const Arguments&) { return Json(); }}),
               std::logic_error);
  shell_->stop();
  shell_->stop();
  // False means no response at all, not an error status. TearDown then calls stop() once more,
  // which is allowed.
  EXPECT_FALSE(post("text", "[]", good_headers()));
}

}  // namespace
}  // namespace avans::shell
