/*
 * Runs the probe tests' local servers, each on a background thread its object owns. A scripted
 * server polls its listener, reads the request head if asked to, records it and hands the
 * connection to the script; connections are served one after another. One mutex guards the
 * recorded heads and pairs with the stop signal, so a script waiting in pause() wakes at shutdown.
 * The HTTPS server leaves the protocol to httplib, and free helpers pick values out of raw request
 * heads.
 */
#include "probe/test_servers.h"

#include <strings.h>

#include <stdexcept>

#include "probe/test_sockets.h"

namespace avans::probe::testing {

namespace {

// Reads up to the blank line that ends a request head, giving up after a few seconds.
std::string read_head(TestSocket fd) {
  std::string head;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (head.find("\r\n\r\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    // Waiting in slices of 100 ms lets the loop notice the deadline even when the client sends
    // nothing.
    if (!readable(fd, 100)) continue;
    const long n = receive_some(fd, buf, sizeof buf);
    if (n <= 0) break;
    // A chunk may run past the blank line, so the result can also hold the first bytes of a body.
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}

}  // namespace

void Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // One call may take only part of the bytes, so the rest goes round again; a failure ends the
    // loop without telling the script.
    const long n = send_some(fd_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

Connection::~Connection() {
  if (fd_ != kNoTestSocket) close_test_socket(fd_);
}

void Connection::reset() {
  reset_and_close(fd_);
  // Forgetting the socket keeps the destructor from closing it a second time.
  fd_ = kNoTestSocket;
}

ScriptedServer::ScriptedServer(Script script, bool read_request)
    : script_(std::move(script)), read_request_(read_request) {
  // The listener comes first: it sets port_, and the thread polls it from its first step.
  listener_ = listen_on_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    // Changing the flag under the mutex keeps the change from falling between the check and the
    // wait in pause(), which would miss the wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  // The thread still polls the listener, so it must end before that socket is closed.
  thread_.join();
  close_test_socket(listener_);
}

std::vector<std::string> ScriptedServer::request_heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ScriptedServer::serve() {
  while (!stopping_) {
    if (!readable(listener_, 50)) continue;
    const TestSocket fd = accept_one(listener_);
    if (fd != kNoTestSocket) handle(fd);
  }
}

void ScriptedServer::handle(TestSocket fd) {
  std::string head = read_request_ ? read_head(fd) : "";
  {
    std::lock_guard lock(mutex_);
    // Recorded before the script runs, so a client that already has its answer finds its head
    // here. Without reading, an empty string is recorded.
    heads_.push_back(head);
  }
  Connection connection(fd, std::move(head), [this](auto time) { return pause(time); });
  script_(connection);
}

bool ScriptedServer::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  // The wait yields the flag's value: true from pause() means the full time passed, false that the
  // server is stopping.
  return !stop_signal_.wait_for(lock, time, [this] { return stopping_.load(); });
}

ScriptedServer::Script ScriptedServer::respond(int status, std::string reason,
                                               std::string content_type, std::string body) {
  // The arguments are copied into the script, which runs after this call has returned.
  return [=](Connection& c) {
    c.send("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " +
           content_type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body);
  };
}

HttpsServer::HttpsServer(const TestAuthority& authority, std::string json_body)
    : server_(authority.cert_file().c_str(), authority.key_file().c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("the HTTPS test server did not start");
  server_.Get("/api/terrorist",
              [body = std::move(json_body)](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/json");
              });
  // Beyond the library's five seconds, which also bound the TLS handshake of a starved client.
  server_.set_read_timeout(60, 0);
  server_.set_write_timeout(60, 0);
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // The socket already listens, so a client may connect before the loop starts.
}

HttpsServer::~HttpsServer() {
  server_.stop();
  thread_.join();
}

int unused_port() {
  int port = 0;
  close_test_socket(listen_on_loopback(port));
  return port;
}

std::optional<std::string> header_value(const std::string& head, std::string_view name) {
  size_t line_start = head.find("\r\n");
  while (line_start != std::string::npos) {
    line_start += 2;
    const size_t line_end = head.find("\r\n", line_start);
    const std::string line = head.substr(line_start, line_end - line_start);
    // Requiring the colon right after the name keeps "Host" from matching "Hostname: x".
    if (line.size() > name.size() && line[name.size()] == ':' &&
        strncasecmp(line.c_str(), name.data(), name.size()) == 0) {
      const size_t value_start = line.find_first_not_of(" \t", name.size() + 1);
      return value_start == std::string::npos ? "" : line.substr(value_start);
    }
    line_start = line_end;
  }
  return std::nullopt;
}

std::string request_query(const std::string& head) {
  const std::string request_line = head.substr(0, head.find("\r\n"));
  const size_t q = request_line.find('?');
  if (q == std::string::npos) return "";
  const size_t end = request_line.find(' ', q);
  return request_line.substr(q + 1, end - q - 1);
}

}  // namespace avans::probe::testing
