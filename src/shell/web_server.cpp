#include "shell/web_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "common/json_text.h"
#include "platform/event_loop.h"
#include "platform/process_memory.h"

namespace avans::shell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;

// A body of megabytes (a receipt's Base64) is received into fresh pages, each faulted in on its
// first touch, a fault per 4 KiB: a good part of the time it takes. Where the system gives huge
// pages on request, one fault brings in 2 MiB.
constexpr std::size_t kHugePage = 2 << 20;

// A body's buffer is reserved whole at its head, which costs address space only: a page is
// brought in on its first touch. Its bytes are exposed (and so touched) ahead of what has
// arrived, never more than as much again, so that a client that announces the cap and drips
// its body holds the few kilobytes it sent; the body is never copied as it grows.
constexpr std::size_t kFirstBodyRoom = 64 * 1024;

void reserve_body(std::string& body, std::size_t size) {
  body.reserve(size);
  if (size >= 4 * kHugePage) {
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (begin + size) & ~(kHugePage - 1);
    if (from < to) platform::advise_huge_pages(reinterpret_cast<void*>(from), to - from);
  }
}

// Room in `body` for the bytes after its first `received`, within its reserved `size`.
void expose_body(std::string& body, std::size_t received, std::size_t size) {
  body.resize(std::min(size, std::max(kFirstBodyRoom, 2 * received)));
}

// A call whose body or answer was at least this large, or a long one, leaves freed blocks of
// megabytes between the blocks still in use, where the heap keeps them: its worker gives
// them back to the system. Smaller calls leave too little to be worth the heap's walk.
constexpr std::size_t kLargeCall = 1 << 20;

// A long call with a small body and answer gives back what the heaps keep free only from this
// much on: less is what the next export takes again at once, and given back, every page of it
// is faulted in anew (a fifth of a template export's time).
constexpr std::size_t kWorthGivingBack = 8 << 20;

// The sanitizer build's allocator stands in for the C library's, whose heap then was never
// set up: trimming it would walk a heap that does not exist.
void give_back_freed_memory(bool only_when_much) {
#if defined(__SANITIZE_ADDRESS__)
  (void)only_when_much;
  return;
#else
  if (only_when_much && platform::heap_free_bytes() < kWorthGivingBack) return;
  platform::give_back_heap_memory();
#endif
}

// After a refusal the unread rest of a request is read and dropped for a while before closing,
// so that the client, still sending, sees our answer instead of a reset (a browser shows a
// reset as a dead program). Dropped bytes cost no memory; a flood is cut off at these.
constexpr std::size_t kMaxDrainBytes = 256u * 1024 * 1024;
constexpr std::chrono::milliseconds kDrainTime{5'000};
constexpr std::chrono::milliseconds kTick{100};

enum class State {
  kIdle,         // waiting for the first byte of a request
  kReadingHead,  // some of a head has arrived
  kReadingBody,
  kCalling,   // the request is with a worker
  kWriting,   // a response is going out
  kDraining,  // answered and shut for writing; dropping what the client still sends
};

struct Connection {
  int fd = -1;
  std::uint64_t id = 0;
  State state = State::kIdle;
  Clock::time_point since;       // when the current state's waiting began
  Clock::time_point body_began;  // the whole body must arrive within body_deadline of this
  std::string in;                // bytes received and not yet consumed
  std::size_t scanned = 0;       // how far `in` was searched for the head's end
  WebRequest request;
  std::size_t body_received = 0;
  std::string out_head;  // the response going out: head, then body
  std::string out_body;
  std::size_t out_sent = 0;  // bytes of head and body sent
  bool close_after = false;
  std::size_t drained = 0;
};

enum Lane { kPlain, kLong };

struct Job {
  int fd;
  std::uint64_t id;
  WebRequest request;
  Lane lane = kPlain;
};

struct Done {
  int fd;
  std::uint64_t id;
  WebResponse response;
};

std::string json_error(std::string_view message) {
  return Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

WebResponse refusal(int status, std::string_view message) {
  WebResponse r;
  r.status = status;
  r.content_type = "application/json; charset=utf-8";
  r.body = json_error(message);
  r.close = true;
  return r;
}

}  // namespace

std::string_view web_status_reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

struct WebServer::Impl {
  WebServerOptions options;
  Screen screen;
  Handler handler;
  RunsLong runs_long;

  platform::Socket listen_fd = platform::kNoSocket;
  std::optional<platform::Poller> poller;  // woken when a worker finished, or stop was asked
  int bound_port = 0;
  std::atomic<bool> stopping{false};
  std::thread loop_thread;
  std::vector<std::thread> workers;

  std::unordered_map<int, Connection> connections;  // loop thread only
  std::uint64_t next_id = 1;

  // An idle worker waits on a signal of its own, and a call goes to the worker of its pool
  // that went idle last: calls that follow each other run on one thread, whose core still
  // holds the store's pages and the allocator's blocks of the call before (handing them round
  // all the workers in turn made a 200-receipt report half as slow again). A pool's queue
  // holds calls that found every worker of the pool busy.
  struct IdleWorker {
    std::condition_variable wake;
    std::optional<Job> job;
  };
  struct Pool {
    std::vector<IdleWorker*> idle;  // the one idle longest first
    std::deque<Job> jobs;
  };

  std::mutex mutex;  // guards pools, done, quit
  Pool pools[2];     // by Lane
  std::deque<Done> done;
  bool quit = false;

  ~Impl() {
    if (listen_fd != platform::kNoSocket) platform::close_socket(listen_fd);
  }

  // --- workers -------------------------------------------------------------------------------

  void work(Pool& pool) {
    IdleWorker self;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        if (quit) return;
        if (!pool.jobs.empty()) {
          job = std::move(pool.jobs.front());
          pool.jobs.pop_front();
        } else {
          pool.idle.push_back(&self);
          self.wake.wait(lock, [&] { return quit || self.job.has_value(); });
          if (quit) return;
          job = std::move(*self.job);
          self.job.reset();
        }
      }
      WebResponse response;
      try {
        response = handler(job.request);
      } catch (...) {
        response = refusal(500, "Внутренняя ошибка сервера");
        response.close = false;
      }
      const bool large =
          job.request.content_length >= kLargeCall || response.body.size() >= kLargeCall;
      const bool long_call = job.lane == kLong;
      job.request = WebRequest{};
      {
        std::lock_guard lock(mutex);
        done.push_back(Done{job.fd, job.id, std::move(response)});
      }
      poller->wake();
      // The answer is on its way meanwhile; the walk takes milliseconds after a large call.
      if (large || long_call) give_back_freed_memory(!large);
    }
  }

  // --- the loop ------------------------------------------------------------------------------

  void close_connection(int fd) {
    poller->remove(fd);
    platform::close_socket(fd);
    connections.erase(fd);
  }

  void enter(Connection& c, State state) {
    c.state = state;
    c.since = Clock::now();
    platform::Interest interest = platform::Interest::kNothing;
    switch (state) {
      case State::kIdle:
      case State::kReadingHead:
      case State::kReadingBody:
      case State::kDraining:
        interest = platform::Interest::kRead;
        break;
      case State::kWriting:
        interest = platform::Interest::kWrite;
        break;
      case State::kCalling:
        break;
    }
    poller->modify(c.fd, interest);
  }

  // The oldest connection that is not in a call or answering one, to make room for a new one.
  void shed_one() {
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections) {
      if (c.state == State::kCalling || c.state == State::kWriting) continue;
      if (!oldest || std::tie(c.since, c.id) < std::tie(oldest->since, oldest->id)) oldest = &c;
    }
    if (oldest) close_connection(oldest->fd);
  }

  void accept_all() {
    for (;;) {
      const platform::Socket fd = platform::accept_connection(listen_fd);
      if (fd == platform::kNoSocket) return;  // none waits, or one vanished before we took it
      if (connections.size() >= options.max_connections) shed_one();
      if (connections.size() >= options.max_connections) {
        platform::close_socket(fd);  // every slot is in a call: the newcomer waits for none
        continue;
      }
      Connection& c = connections[fd];
      c.fd = fd;
      c.id = next_id++;
      poller->add(fd, platform::Interest::kNothing);
      enter(c, State::kIdle);
    }
  }

  std::string serialize(const WebResponse& r, bool close) const {
    std::string head;
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += std::to_string(r.status);
    head += ' ';
    head += web_status_reason(r.status);
    head += "\r\n";
    if (!r.content_type.empty()) head += "Content-Type: " + r.content_type + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& [name, value] : options.default_headers) head += name + ": " + value + "\r\n";
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return head;
  }

  // Sends `response`; the connection may be closed (and `c` gone) when this returns.
  void respond(Connection& c, WebResponse response) {
    c.close_after = c.close_after || response.close || stopping;
    c.out_head = serialize(response, c.close_after);
    c.out_body = response.omit_body ? std::string() : std::move(response.body);
    c.out_sent = 0;
    enter(c, State::kWriting);
    write_some(c);
  }

  void refuse(Connection& c, int status, std::string_view message) {
    c.close_after = true;
    respond(c, refusal(status, message));
  }

  // Consumes a complete head in c.in, or refuses it; true when the connection moved on.
  void try_head(Connection& c) {
    const HeadResult head = read_request_head(c.in, c.scanned, options.limits, c.request);
    switch (head.status) {
      case HeadStatus::kIncomplete:
        if (!c.in.empty() && c.state == State::kIdle) enter(c, State::kReadingHead);
        return;
      case HeadStatus::kMalformed:
        return refuse(c, 400, "Запрос отклонён: " + head.problem);
      case HeadStatus::kTooLarge:
        return refuse(c, 431, "Запрос отклонён: " + head.problem);
      case HeadStatus::kNotImplemented:
        return refuse(c, 501, "Запрос отклонён: " + head.problem);
      case HeadStatus::kComplete:
        break;
    }
    c.in.erase(0, head.head_size);
    c.scanned = 0;
    c.close_after = !c.request.keep_alive();
    if (std::optional<WebResponse> refused = screen(c.request)) {
      refused->close = true;
      return respond(c, std::move(*refused));
    }
    if (c.request.content_length > options.limits.max_body_bytes) {
      return refuse(c, 413, options.body_too_large);
    }
    // The rest of the request, with a pipelined next one possibly behind it.
    const std::size_t take = std::min(c.in.size(), c.request.content_length);
    try {
      reserve_body(c.request.body, c.request.content_length);
    } catch (const std::bad_alloc&) {  // a system that counts address space as memory
      return refuse(c, 503, "Сервер занят: не хватает памяти, чтобы принять запрос");
    }
    expose_body(c.request.body, take, c.request.content_length);
    std::memcpy(c.request.body.data(), c.in.data(), take);
    c.in.erase(0, take);
    c.body_received = take;
    if (c.body_received < c.request.content_length) {
      std::string expect = c.request.header("Expect");
      std::transform(expect.begin(), expect.end(), expect.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      if (expect == "100-continue") {
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        platform::send_parts(c.fd, {&kContinue, 1});
      }
      enter(c, State::kReadingBody);
      c.body_began = c.since;
      return;
    }
    dispatch(c);
  }

  void dispatch(Connection& c) {
    enter(c, State::kCalling);
    const Lane lane = runs_long && runs_long(c.request) ? kLong : kPlain;
    Pool& pool = pools[lane];
    IdleWorker* worker = nullptr;
    {
      std::lock_guard lock(mutex);
      if (pool.idle.empty()) {
        pool.jobs.push_back(Job{c.fd, c.id, std::move(c.request), lane});
      } else {
        worker = pool.idle.back();
        pool.idle.pop_back();
        worker->job = Job{c.fd, c.id, std::move(c.request), lane};
      }
    }
    c.request = WebRequest{};
    // Out of the list, the worker waits for this job alone: it is there until woken.
    if (worker) worker->wake.notify_one();
  }

  // Reads what the socket holds; false when the connection was closed (and `c` is gone).
  bool read_some(Connection& c) {
    const int fd = c.fd;
    for (;;) {
      char* into;
      std::size_t room;
      if (c.state == State::kReadingBody) {
        std::string& body = c.request.body;
        if (c.body_received == body.size())
          expose_body(body, c.body_received, c.request.content_length);
        into = body.data() + c.body_received;
        room = body.size() - c.body_received;
      } else {
        const std::size_t old = c.in.size();
        // A head never needs more than its limit; refuse rather than buffer past it.
        room = c.state == State::kDraining
                   ? kReadChunk
                   : std::min(kReadChunk, options.limits.max_head_bytes + 1);
        c.in.resize(old + room);
        into = c.in.data() + old;
      }
      const long n = platform::receive(c.fd, into, room);
      if (c.state != State::kReadingBody) c.in.resize(c.in.size() - room + std::max<long>(n, 0));
      if (n == 0 || n == platform::kBroken) {
        close_connection(c.fd);
        return false;
      }
      if (n == platform::kWouldBlock) return true;
      switch (c.state) {
        case State::kDraining:
          c.drained += static_cast<std::size_t>(n);
          c.in.clear();
          if (c.drained > kMaxDrainBytes) {
            close_connection(c.fd);
            return false;
          }
          break;
        case State::kReadingBody:
          c.body_received += static_cast<std::size_t>(n);
          c.since = Clock::now();
          if (c.body_received == c.request.content_length) {
            dispatch(c);
            return true;
          }
          break;
        case State::kIdle:
        case State::kReadingHead:
          try_head(c);
          if (!connections.count(fd)) return false;
          if (c.state != State::kIdle && c.state != State::kReadingHead &&
              c.state != State::kReadingBody)
            return true;
          break;
        default:
          return true;
      }
    }
  }

  // Sends what it can; false when the connection was closed (and `c` is gone).
  bool write_some(Connection& c) {
    const int fd = c.fd;
    const std::size_t total = c.out_head.size() + c.out_body.size();
    while (c.out_sent < total) {
      std::string_view parts[2];
      std::size_t count = 0;
      if (c.out_sent < c.out_head.size()) {
        parts[count++] = std::string_view(c.out_head).substr(c.out_sent);
        if (!c.out_body.empty()) parts[count++] = c.out_body;
      } else {
        parts[count++] = std::string_view(c.out_body).substr(c.out_sent - c.out_head.size());
      }
      const long n = platform::send_parts(fd, {parts, count});
      if (n == platform::kWouldBlock) return true;
      if (n == platform::kBroken) {
        close_connection(fd);
        return false;
      }
      c.out_sent += static_cast<std::size_t>(n);
      c.since = Clock::now();
    }
    c.out_head = std::string();
    c.out_body = std::string();
    if (c.close_after) {
      platform::shut_down_sending(c.fd);
      c.in.clear();
      c.drained = 0;
      enter(c, State::kDraining);
      return true;
    }
    enter(c, State::kIdle);
    // A request that came in behind the last one is served now.
    if (!c.in.empty()) {
      try_head(c);
      return connections.count(fd) > 0;
    }
    return true;
  }

  void collect_done() {
    std::deque<Done> finished;
    {
      std::lock_guard lock(mutex);
      finished.swap(done);
    }
    for (Done& d : finished) {
      auto it = connections.find(d.fd);
      if (it == connections.end() || it->second.id != d.id) continue;  // gone meanwhile
      respond(it->second, std::move(d.response));
    }
  }

  void enforce_deadlines() {
    const auto now = Clock::now();
    std::vector<int> expired;
    for (auto& [fd, c] : connections) {
      const auto waited = now - c.since;
      const bool late =
          (c.state == State::kIdle && waited > options.idle_timeout) ||
          (c.state == State::kReadingHead && waited > options.head_deadline) ||
          (c.state == State::kReadingBody &&
           (waited > options.silence || now - c.body_began > options.body_deadline)) ||
          (c.state == State::kWriting && waited > options.silence) ||
          (c.state == State::kDraining && waited > kDrainTime);
      if (late) expired.push_back(fd);
    }
    for (int fd : expired) close_connection(fd);
  }

  void loop() {
    auto last_check = Clock::now();
    while (!stopping) {
      for (const platform::PollEvent& event : poller->wait(kTick)) {
        const int fd = event.socket;
        if (event.woken) {
          collect_done();
        } else if (fd == listen_fd) {
          accept_all();
        } else {
          auto it = connections.find(fd);
          if (it == connections.end()) continue;
          Connection& c = it->second;
          if (c.state == State::kWriting) {
            write_some(c);
          } else if (c.state != State::kCalling) {
            read_some(c);
          } else if (event.hung_up) {
            // Reset while its call runs. Watched for nothing, it is still reported, on every
            // wait, until closed; its answer is dropped when it comes.
            close_connection(fd);
          }
        }
      }
      if (Clock::now() - last_check >= kTick) {
        enforce_deadlines();
        last_check = Clock::now();
      }
    }
    std::vector<int> open;
    for (auto& [fd, c] : connections) open.push_back(fd);
    for (int fd : open) close_connection(fd);
  }
};

WebServer::WebServer(WebServerOptions options, Screen screen, Handler handler, RunsLong runs_long)
    : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->screen = std::move(screen);
  impl_->handler = std::move(handler);
  impl_->runs_long = std::move(runs_long);
}

WebServer::~WebServer() { stop(); }

void WebServer::listen(const std::string& address, int port) {
  Impl& d = *impl_;
  d.listen_fd = platform::listen_on(address, port);
  d.bound_port = platform::bound_port(d.listen_fd);
  d.poller.emplace();
  d.poller->add(d.listen_fd, platform::Interest::kRead);
  for (std::size_t i = 0; i < std::max<std::size_t>(1, d.options.workers); ++i)
    d.workers.emplace_back([&d] { d.work(d.pools[kPlain]); });
  // Without a test that picks long calls their pool would stay empty.
  const std::size_t long_workers =
      d.runs_long ? std::max<std::size_t>(1, d.options.long_workers) : 0;
  for (std::size_t i = 0; i < long_workers; ++i)
    d.workers.emplace_back([&d] { d.work(d.pools[kLong]); });
  d.loop_thread = std::thread([&d] { d.loop(); });
}

int WebServer::port() const { return impl_->bound_port; }

void WebServer::stop() {
  Impl& d = *impl_;
  if (!d.loop_thread.joinable()) return;
  d.stopping = true;
  d.poller->wake();
  d.loop_thread.join();
  {
    std::lock_guard lock(d.mutex);
    d.quit = true;
    for (Impl::Pool& pool : d.pools) {
      pool.jobs.clear();
      for (Impl::IdleWorker* worker : pool.idle) worker->wake.notify_one();
    }
  }
  for (std::thread& t : d.workers) t.join();
  for (Impl::Pool& pool : d.pools) pool.idle.clear();
  d.workers.clear();
  platform::close_socket(d.listen_fd);
  d.listen_fd = platform::kNoSocket;
}

}  // namespace avans::shell
