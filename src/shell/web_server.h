// A small HTTP/1.1 server for the program's own window, made to stay answerable whatever a
// hostile page or a stuck client does to it. One event-loop thread owns every socket (the
// sockets and the poller are platform/event_loop.h's) and does all reading and writing, so a
// slow or idle connection costs a few bytes of state and never a thread; the requests that pass the
// screen run on a fixed pool of worker threads.
//
// Limits, each chosen so that a browser never meets it:
//  - the head (request line and fields) is capped in bytes and fields, and must arrive within a
//    deadline counted from its first byte; an open connection without a request is closed after
//    an idle time;
//  - a request's body is capped; an announced body over the cap is refused with 413 before a
//    byte of it is read. Its memory grows with the bytes that arrived, never with what the
//    head announced, and the whole body must arrive within a deadline from its first byte;
//  - the screen sees every head before its body is read; a request it refuses, and every
//    malformed one, is answered and the connection closed, the unread body never read as a
//    next request;
//  - at most max_connections are open; a new one then takes the place of the oldest that has
//    no call running; a connection reset while its call runs is closed at once, and the call's
//    answer dropped when it comes.
//
// Calls run on two pools of workers: the calls the `runs_long` test picks (a model's reading,
// an export) on a pool of their own, so that however many of them wait, a plain call finds a
// worker of its pool. After a call that moved megabytes, or a long one, its worker gives the
// memory freed back to the system once the answer is handed over.
//
// Thread-safety: construct, then listen(); the screen and `runs_long` run on the loop thread,
// the handler on worker threads, several at a time. stop() (or the destructor) waits for calls
// in progress.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/web_request.h"

namespace avans::shell {

struct WebResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  bool close = false;      // close the connection after this response
  bool omit_body = false;  // an answer to HEAD: the length is told, the body not sent
};

struct WebServerOptions {
  WebLimits limits;
  std::chrono::milliseconds head_deadline{10'000};  // first byte of a head to its blank line
  std::chrono::milliseconds idle_timeout{5'000};    // an open connection between requests
  std::chrono::milliseconds silence{10'000};  // a body coming in or an answer going out stalls
  std::chrono::milliseconds body_deadline{30'000};  // a body's first byte to its last
  std::size_t max_connections = 256;
  std::size_t workers = 16;      // for plain calls
  std::size_t long_workers = 8;  // for the calls that runs_long picks
  std::vector<std::pair<std::string, std::string>> default_headers;  // on every response
  std::string body_too_large = "Запрос слишком велик";               // the 413's message
};

class WebServer {
 public:
  // Called on the loop thread with a request's head: a response refuses the request unread
  // (the server closes the connection after it); nullopt lets it go on. Must not block.
  using Screen = std::function<std::optional<WebResponse>(const WebRequest&)>;
  // Called on a worker thread with the whole request.
  using Handler = std::function<WebResponse(WebRequest&)>;
  // Called on the loop thread with a head the screen let go on: whether its call may run long
  // (seconds to minutes) and goes to the long calls' workers. Must not block.
  using RunsLong = std::function<bool(const WebRequest&)>;

  WebServer(WebServerOptions options, Screen screen, Handler handler, RunsLong runs_long = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds `address`:`port` (0: any free port) without SO_REUSEPORT, so that no other program
  // can share the port, and starts serving. Throws std::runtime_error when it cannot bind.
  void listen(const std::string& address, int port);
  // The bound port once listening.
  int port() const;
  // Stops accepting, closes every connection and waits for the calls in progress. Safe to
  // call more than once.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The standard reason phrase of the statuses the server uses.
std::string_view web_status_reason(int status);

}  // namespace avans::shell
