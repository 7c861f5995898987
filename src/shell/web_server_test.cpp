#include "shell/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace avans::shell {
namespace {

using namespace std::chrono_literals;

// A raw client socket, for what no well-behaved client library would send.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;

  bool connected() const { return connected_; }

  // Closes with a reset instead of an orderly end, as a killed or crashed client does.
  void reset() {
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd_);
    fd_ = -1;
  }

  bool send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a connection the server has closed into a plain failure;
    // without it SIGPIPE would end the whole test process. A partial write counts as failure too.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Exactly `n` bytes, or what came before the server closed or `limit` passed.
  std::string read_exactly(std::size_t n, std::chrono::milliseconds limit) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in slices of 50 ms lets the loop look at its deadline again, so a silent server
      // overruns `limit` by about one slice at most.
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      // Asks for no more than is still missing, so bytes after the first `n` stay in the socket
      // for the next read.
      const ssize_t r = ::recv(fd_, buf, std::min(sizeof buf, n - got.size()), 0);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }

  // Everything the server sends until it closes, or until `limit` passes without its close.
  // `closed` tells which.
  std::string read_until_closed(std::chrono::milliseconds limit, bool& closed) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + limit;
    // Reset on every call, so a caller may reuse one variable without an earlier close showing
    // through.
    closed = false;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed, because a server that closes with unread input may cause a reset instead of an
      // orderly end.
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// The resident size of this process.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The processor time this process has used, every thread of it.
std::chrono::microseconds cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto of = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// A handler's gate: calls wait at it until it is opened.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --waiting_;
  }
  // Whether `n` calls wait at the gate within `limit`.
  bool await_waiting(int n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return waiting_ >= n; });
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// On a test's way out, whatever failed, the calls at the gate are let go and the server stopped
// while the gate is still there.
struct LetGoAtExit {
  Gate& gate;
  std::unique_ptr<WebServer>& server;
  ~LetGoAtExit() {
    gate.open();
    if (server) server->stop();
  }
};

// A server whose screen refuses requests that carry "X-Refuse", and whose handler counts its
// calls and echoes the path and body.
class WebServerTest : public ::testing::Test {
 protected:
  void start(WebServerOptions options = {}) {
    server_ = std::make_unique<WebServer>(
        options,
        [](const WebRequest& r) -> std::optional<WebResponse> {
          if (!r.has_header("X-Refuse")) return std::nullopt;
          return WebResponse{403, "application/json", R"({"error": "нет"})"};
        },
        [this](WebRequest& r) {
          // Worker threads may run this at the same time, hence the atomic counter.
          ++calls_;
          return WebResponse{200, "text/plain", r.path + ":" + r.body};
        });
    server_->listen("127.0.0.1", 0);
  }

  int port() const { return server_->port(); }

  std::unique_ptr<WebServer> server_;
  std::atomic<int> calls_{0};
};

TEST_F(WebServerTest, ARefusalIsAnsweredAndClosedWithoutReadingTheBody) {
  WebServerOptions options;
  // The cap is 1048576 bytes, so the announced 1048577 below is the smallest length that must get
  // 413. The case announcing 1073741824 must still get 403, which shows that the screen is asked
  // before the cap is applied.
  options.limits.max_body_bytes = 1 << 20;
  start(options);
  struct Case {
    const char* what;
    std::string head;
    const char* status_line;
  } cases[] = {
      {"refused by the screen, with a body far over the cap announced",
       "POST /x HTTP/1.1\r\nX-Refuse: 1\r\nContent-Length: 1073741824\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"refused by the screen", "POST /x HTTP/1.1\r\nX-Refuse: 1\r\nContent-Length: 40\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"body over the cap", "POST /x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"malformed", "POST /x HTTP/1.1\r\nContent-Length: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 501 Not Implemented"},
  };
  // Each case needs a new connection because the server closes the last one. The smuggled request
  // is 26 bytes long, so where 40 are announced the body stays incomplete and the answer must come
  // without waiting for the rest.
  for (const Case& c : cases) {
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    // The body is a request of its own: it must never be served.
    ASSERT_TRUE(client.send(c.head + "GET /smuggled HTTP/1.1\r\n\r\n"));
    bool closed = false;
    const std::string answer = client.read_until_closed(30s, closed);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.what << ": " << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.what;
    EXPECT_TRUE(closed) << c.what;
  }
  // Covers the refused requests and the smuggled ones behind them, over all the cases.
  EXPECT_EQ(calls_, 0);
}

// A body of megabytes (a receipt's Base64) arrives whole and in order, however the pages it is
// received into are brought in.
TEST_F(WebServerTest, ABodyOfMegabytesArrivesWhole) {
  start();
  std::string body(9u << 20, '\0');
  // Since 7 and 23 share no factor, the letters run through A to W in a fixed shuffle and repeat
  // every 23 bytes. A lost or swapped block of 4096 bytes shifts the pattern by 2 (4096 % 23) and
  // so shows up.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('A' + i * 7 % 23);
  httplib::Client client("127.0.0.1", port());
  const auto answer = client.Post("/big", body, "application/octet-stream");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings of nine
  // megabytes.
  EXPECT_TRUE(answer->body == "/big:" + body);
}

// Bodies announced at the cap and sent a byte at a time: each holds memory for what it sent,
// not for what its head announced, and calls are answered meanwhile.
TEST_F(WebServerTest, AnAnnouncedBodyTakesMemoryOnlyAsItsBytesArrive) {
  start();
  const std::size_t before = resident_bytes();
  std::vector<std::unique_ptr<RawClient>> dripping;
  for (int i = 0; i < 16; ++i) {
    dripping.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(dripping.back()->send("POST /drip HTTP/1.1\r\nContent-Length: 67108864\r\n\r\nA"));
  }
  std::this_thread::sleep_for(200ms);  // every head read
  httplib::Client client("127.0.0.1", port());
  client.set_read_timeout(20, 0);
  auto r = client.Post("/call", "[]", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "/call:[]");
  // Sixteen bodies reserved whole would be a gigabyte.
  EXPECT_LT(resident_bytes(), before + (64u << 20));
  EXPECT_EQ(calls_, 1);
}

TEST_F(WebServerTest, ABodyMustArriveWithinItsDeadlineHoweverItDrips) {
  WebServerOptions options;
  options.body_deadline = 300ms;
  start(options);
  RawClient client(port());
  ASSERT_TRUE(client.send("POST /drip HTTP/1.1\r\nContent-Length: 100000\r\n\r\n"));
  bool closed = false;
  const auto begin = std::chrono::steady_clock::now();
  while (!closed && std::chrono::steady_clock::now() - begin < 20s) {
    client.send("A");  // never silent for long, never done
    client.read_until_closed(50ms, closed);
  }
  EXPECT_TRUE(closed) << "a body dripping a byte at a time keeps its connection";
  EXPECT_EQ(calls_, 0);
}

TEST_F(WebServerTest, AHeadOverTheLimitIsRefusedBeforeItEnds) {
  start();
  const std::string long_line = "GET /" + std::string(70 * 1024, 'a');  // no line end, ever
  std::string many_fields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) many_fields += "F" + std::to_string(i) + ": 1\r\n";
  std::string big_fields = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 9; ++i)
    big_fields += "F" + std::to_string(i) + ": " + std::string(8000, 'v') + "\r\n";
  // Three ways over the limit: a request line that never ends, 101 tiny fields that stay under a
  // kilobyte in total, and nine fields of about 8 KB whose sum is too large. Only the second gets
  // its blank line, so the other two must be refused while the head is still open.
  for (const std::string& head : {long_line, many_fields + "\r\n", big_fields}) {
    RawClient client(port());
    ASSERT_TRUE(client.send(head));
    bool closed = false;
    const std::string answer = client.read_until_closed(30s, closed);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 431 ")) << answer.substr(0, 80);
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(calls_, 0);
}

TEST_F(WebServerTest, SlowAndIdleConnectionsDoNotStarveACall) {
  WebServerOptions options;
  // Two workers face 200 stalled connections. Together with the caller's connection they stay
  // below the default cap of 256, so none has to give up its place.
  options.workers = 2;
  start(options);
  std::vector<std::unique_ptr<RawClient>> idle, dripping;
  for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<RawClient>(port()));
  for (int i = 0; i < 100; ++i) {
    dripping.push_back(std::make_unique<RawClient>(port()));
    dripping.back()->send("GET /slow HTTP/1.1\r\nX-A: ");
  }
  std::atomic<bool> drip{true};
  std::thread dripper([&] {
    while (drip) {
      // Results are ignored, as the server may cut these connections off at the head deadline
      // while the thread is still sending.
      for (auto& c : dripping) c->send("a");
      std::this_thread::sleep_for(50ms);
    }
  });
  httplib::Client client("127.0.0.1", port());
  // Generous for a loaded machine; a server with a thread per connection never answers here.
  client.set_read_timeout(20, 0);
  for (int i = 0; i < 5; ++i) {
    auto r = client.Post("/call", "[]", "application/json");
    ASSERT_TRUE(r) << "call " << i << " got no answer";
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "/call:[]");
  }
  drip = false;
  // The thread reads `dripping` and `drip` by reference, so it must end before they go out of
  // scope.
  dripper.join();
}

TEST_F(WebServerTest, AHeadThatTricklesPastItsDeadlineIsCutOff) {
  WebServerOptions options;
  options.head_deadline = 300ms;
  options.idle_timeout = 300ms;
  start(options);
  RawClient dripping(port()), idle(port());
  ASSERT_TRUE(dripping.send("G"));
  bool closed = false;
  const auto begin = std::chrono::steady_clock::now();
  while (!closed && std::chrono::steady_clock::now() - begin < 30s) {
    // A byte goes out about every 50 ms, well inside the 300 ms idle time, so silence cannot be
    // what ends this connection. Only a deadline counted from the first byte can.
    dripping.send("E");  // bytes keep coming, the head never ends
    dripping.read_until_closed(50ms, closed);
  }
  EXPECT_TRUE(closed) << "a head that never ends keeps its connection";
  idle.read_until_closed(30s, closed);
  EXPECT_TRUE(closed) << "an idle connection is kept for ever";
}

TEST_F(WebServerTest, ANewConnectionTakesTheOldestIdleOnesPlaceAtTheCap) {
  WebServerOptions options;
  options.max_connections = 8;
  start(options);
  std::vector<std::unique_ptr<RawClient>> idle;
  // The clients connect one after another, so front() is the oldest. They fill all eight places,
  // and the httplib client below is the ninth.
  for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<RawClient>(port()));
  httplib::Client client("127.0.0.1", port());
  client.set_read_timeout(20, 0);
  auto r = client.Get("/past-the-cap");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "/past-the-cap:");
  bool closed = false;
  idle.front()->read_until_closed(30s, closed);
  EXPECT_TRUE(closed) << "the oldest idle connection made room";
}

TEST_F(WebServerTest, KeepsTheConnectionForRequestsSentTogether) {
  start();
  RawClient client(port());
  // One send carries three requests, so the server must cut each body exactly at its
  // Content-Length: "abc" runs straight into "GET /b". The last request asks for the close, which
  // ends the read below.
  ASSERT_TRUE(
      client.send("POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b HTTP/1.1\r\n\r\n"
                  "POST /c HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\nxy"));
  bool closed = false;
  const std::string answer = client.read_until_closed(30s, closed);
  const std::size_t a = answer.find("/a:abc"), b = answer.find("/b:"), c = answer.find("/c:xy");
  ASSERT_NE(a, std::string::npos) << answer;
  ASSERT_NE(b, std::string::npos) << answer;
  ASSERT_NE(c, std::string::npos) << answer;
  // Answers must keep the order of the requests, whichever worker ran them.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_TRUE(closed);
}

TEST_F(WebServerTest, AClientThatExpectsContinueGetsIt) {
  start();
  RawClient client(port());
  ASSERT_TRUE(
      client.send("POST /e HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\nConnection: "
                  "close\r\n\r\n"));
  const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
  // The body is held back until the interim answer arrives. Reading just its 25 bytes leaves the
  // final answer for the second read.
  EXPECT_EQ(client.read_exactly(go_on.size(), 30s), go_on);
  ASSERT_TRUE(client.send("ok"));
  bool closed = false;
  EXPECT_NE(client.read_until_closed(30s, closed).find("/e:ok"), std::string::npos);
  EXPECT_TRUE(closed);
}

// More calls at once than workers: the workers take them in turn, each call exactly once,
// never more at a time than there are workers, and every caller gets its own answer.
TEST_F(WebServerTest, CallsBeyondTheWorkersWaitTheirTurnAndAreEachAnsweredOnce) {
  std::atomic<int> running{0}, most{0}, handled{0};
  WebServerOptions options;
  options.workers = 2;
  server_ = std::make_unique<WebServer>(
      options, [](const WebRequest&) { return std::nullopt; },
      [&](WebRequest& r) {
        const int now = ++running;
        // Raises `most` to `now` unless another thread already stored as much. A failed exchange
        // reloads `seen`, so a thread with now = 1 that finds 2 there leaves the loop without
        // lowering it.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Holding each call for 40 ms makes the calls pile up: eight on two workers need at least
        // 160 ms.
        std::this_thread::sleep_for(40ms);
        --running;
        ++handled;
        return WebResponse{200, "text/plain", r.path};
      });
  server_->listen("127.0.0.1", 0);
  constexpr int kCallers = 8;
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kCallers; ++i) {
    clients.push_back(std::make_unique<RawClient>(server_->port()));
    ASSERT_TRUE(clients.back()->connected());
    ASSERT_TRUE(clients.back()->send("GET /caller" + std::to_string(i) +
                                     " HTTP/1.1\r\nConnection: close\r\n\r\n"));
  }
  // All requests are out before the first answer is read. Each answer waits in its own socket, so
  // the order in which the calls finish does not matter.
  for (int i = 0; i < kCallers; ++i) {
    bool closed = false;
    const std::string answer = clients[i]->read_until_closed(10s, closed);
    EXPECT_TRUE(closed) << i;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n/caller" + std::to_string(i))) << answer;
  }
  EXPECT_EQ(handled, kCallers);
  // An upper bound only, since whether two calls really overlap depends on scheduling.
  EXPECT_LE(most, 2);
  // Sequential calls after the burst still find an idle worker.
  for (int i = 0; i < 3; ++i) {
    RawClient client(server_->port());
    ASSERT_TRUE(client.send("GET /again HTTP/1.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    EXPECT_TRUE(client.read_until_closed(10s, closed).ends_with("/again"));
  }
  EXPECT_EQ(handled, kCallers + 3);
  // The handler refers to counters local to this test, while the fixture's server outlives the
  // test body. Stopping here ends the calls before the counters go.
  server_->stop();
}

// A client that resets its connection while its call runs: the loop forgets the connection
// instead of being told of it on every wait, and the call's answer goes nowhere.
TEST_F(WebServerTest, AConnectionResetDuringItsCallCostsTheLoopNothing) {
  Gate gate;
  const LetGoAtExit let_go{gate, server_};
  server_ = std::make_unique<WebServer>(
      WebServerOptions{}, [](const WebRequest&) { return std::nullopt; },
      [&](WebRequest& r) {
        if (r.path == "/hangs") gate.wait();
        return WebResponse{200, "text/plain", r.path};
      });
  server_->listen("127.0.0.1", 0);
  {
    RawClient client(server_->port());
    ASSERT_TRUE(client.send("GET /hangs HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(gate.await_waiting(1, 10s));
    client.reset();
  }
  std::this_thread::sleep_for(100ms);  // the reset has arrived
  const auto used_before = cpu_time();
  std::this_thread::sleep_for(1s);
  const auto used = cpu_time() - used_before;
  // A loop woken on every wait uses the whole second.
  EXPECT_LT(used, 200ms) << "the loop spun";
  gate.open();
  RawClient next(server_->port());
  ASSERT_TRUE(next.send("GET /next HTTP/1.1\r\nConnection: close\r\n\r\n"));
  bool closed = false;
  EXPECT_TRUE(next.read_until_closed(10s, closed).ends_with("/next"));
}

// Calls that runs_long picks wait at most on each other: a plain call finds its own worker
// however many of them are running, and they never run more at once than their workers.
TEST_F(WebServerTest, LongCallsKeepToTheirOwnWorkers) {
  Gate gate;
  const LetGoAtExit let_go{gate, server_};
  std::atomic<int> long_running{0}, most{0};
  WebServerOptions options;
  options.workers = 1;
  options.long_workers = 2;
  server_ = std::make_unique<WebServer>(
      options, [](const WebRequest&) { return std::nullopt; },
      [&](WebRequest& r) {
        if (r.path.starts_with("/long")) {
          const int now = ++long_running;
          for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          gate.wait();
          --long_running;
        }
        return WebResponse{200, "text/plain", r.path};
      },
      [](const WebRequest& r) { return r.path.starts_with("/long"); });
  server_->listen("127.0.0.1", 0);
  std::vector<std::unique_ptr<RawClient>> long_callers;
  for (int i = 0; i < 3; ++i) {
    long_callers.push_back(std::make_unique<RawClient>(server_->port()));
    ASSERT_TRUE(long_callers.back()->send("GET /long" + std::to_string(i) +
                                          " HTTP/1.1\r\nConnection: close\r\n\r\n"));
  }
  ASSERT_TRUE(gate.await_waiting(2, 10s));
  for (int i = 0; i < 2; ++i) {
    RawClient plain(server_->port());
    ASSERT_TRUE(plain.send("GET /plain HTTP/1.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    EXPECT_TRUE(plain.read_until_closed(20s, closed).ends_with("/plain")) << i;
  }
  EXPECT_EQ(gate.waiting(), 2) << "the third long call waits for a long call's worker";
  gate.open();
  for (int i = 0; i < 3; ++i) {
    bool closed = false;
    EXPECT_TRUE(
        long_callers[i]->read_until_closed(20s, closed).ends_with("/long" + std::to_string(i)));
  }
  EXPECT_EQ(most, 2);
}

// A call that freed hundreds of megabytes among blocks still in use: once its answer is
// handed over, the process is back near its size before the call.
TEST_F(WebServerTest, ALargeCallsFreedMemoryIsGivenBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine";
#endif
  constexpr std::size_t kBlock = 64 * 1024, kBlocks = 4096;  // 256 MiB in the worker's heap
  void* kept = nullptr;
  server_ = std::make_unique<WebServer>(
      WebServerOptions{}, [](const WebRequest&) { return std::nullopt; },
      [&](WebRequest&) {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < kBlocks; ++i) {
          blocks.push_back(std::malloc(kBlock));
          std::memset(blocks.back(), 1, kBlock);
        }
        kept = blocks.back();  // the heap's top stays in use: freeing the rest shrinks nothing
        blocks.pop_back();
        for (void* block : blocks) std::free(block);
        return WebResponse{200, "text/plain", std::string(2u << 20, 'x')};
      });
  server_->listen("127.0.0.1", 0);
  const std::size_t before = resident_bytes();
  {
    RawClient client(server_->port());
    ASSERT_TRUE(client.send("GET /big HTTP/1.1\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    EXPECT_GT(client.read_until_closed(20s, closed).size(), 2u << 20);
  }
  std::size_t after = resident_bytes();
  for (int i = 0; i < 100 && after > before + (64u << 20); ++i) {
    std::this_thread::sleep_for(50ms);
    after = resident_bytes();
  }
  EXPECT_LT(after, before + (64u << 20)) << (after - before) / (1 << 20) << " MiB kept";
  std::free(kept);
}

TEST_F(WebServerTest, StopWaitsForTheCallsInProgressAndEndsServing) {
  std::atomic<bool> started{false}, finished{false};
  server_ = std::make_unique<WebServer>(
      WebServerOptions{}, [](const WebRequest&) { return std::nullopt; },
      [&](WebRequest&) {
        started = true;
        std::this_thread::sleep_for(300ms);
        finished = true;
        return WebResponse{200, "text/plain", "done"};
      });
  server_->listen("127.0.0.1", 0);
  const int port = server_->port();
  RawClient client(port);
  ASSERT_TRUE(client.send("GET / HTTP/1.1\r\n\r\n"));
  // Waits up to 30 s for the handler to be entered; stopping earlier could find no call in
  // progress to wait for.
  for (int i = 0; i < 3000 && !started; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(started);
  server_->stop();
  // The flag is set 300 ms into the call, so it is true here only if stop() waited.
  EXPECT_TRUE(finished);
  server_->stop();
  RawClient late(port);
  // A refused connection shows that the listening socket is gone, not merely left unserved.
  EXPECT_FALSE(late.connected());
}

}  // namespace
}  // namespace avans::shell
