#include "probe/test_servers.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/utf8_path.h"

namespace avans::probe::testing {

namespace {

int listen_on_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

// Reads up to the blank line that ends a request head, giving up after a few seconds.
std::string read_head(int fd) {
  std::string head;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (head.find("\r\n\r\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    if (!readable(fd, 100)) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  return head;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

}  // namespace

void Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

Connection::~Connection() {
  if (fd_ >= 0) close(fd_);
}

void Connection::reset() {
  linger l{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  shutdown(fd_, SHUT_RD);
  close(fd_);
  fd_ = -1;
}

ScriptedServer::ScriptedServer(Script script, bool read_request)
    : script_(std::move(script)), read_request_(read_request) {
  listener_ = listen_on_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  thread_.join();
  close(listener_);
}

std::vector<std::string> ScriptedServer::request_heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ScriptedServer::serve() {
  while (!stopping_) {
    if (!readable(listener_, 50)) continue;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd >= 0) handle(fd);
  }
}

void ScriptedServer::handle(int fd) {
  std::string head = read_request_ ? read_head(fd) : "";
  {
    std::lock_guard lock(mutex_);
    heads_.push_back(head);
  }
  Connection connection(fd, std::move(head), [this](auto time) { return pause(time); });
  script_(connection);
}

bool ScriptedServer::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !stop_signal_.wait_for(lock, time, [this] { return stopping_.load(); });
}

ScriptedServer::Script ScriptedServer::respond(int status, std::string reason,
                                               std::string content_type, std::string body) {
  return [=](Connection& c) {
    c.send("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " +
           content_type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body);
  };
}

TestAuthority::TestAuthority() {
  std::string pattern = path_to_utf8(std::filesystem::temp_directory_path() / "probe-tls-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::ofstream(dir_ + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                         "basicConstraints=CA:FALSE\n"
                                         "extendedKeyUsage=serverAuth\n";
  const std::string d = "'" + dir_ + "'";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const bool made =
      run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d +
          "/ca.pem -days 2 -subj '/CN=Probe Test Authority'"
          " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign") ==
          0 &&
      run("openssl req" + ec + " -keyout " + d + "/server.key -out " + d +
          "/server.csr -subj /CN=127.0.0.1") == 0 &&
      run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
          "/ca.key -CAcreateserial -days 2 -out " + d + "/server.pem -extfile " + d +
          "/server.ext") == 0;
  if (!made) throw std::runtime_error("openssl could not make the test certificates");
}

TestAuthority::~TestAuthority() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

HttpsServer::HttpsServer(const TestAuthority& authority, std::string json_body)
    : server_(authority.cert_file().c_str(), authority.key_file().c_str()) {
  if (!server_.is_valid()) throw std::runtime_error("the HTTPS test server did not start");
  server_.Get("/api/terrorist",
              [body = std::move(json_body)](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/json");
              });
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
  close(listen_on_loopback(port));
  return port;
}

std::optional<std::string> header_value(const std::string& head, std::string_view name) {
  size_t line_start = head.find("\r\n");
  while (line_start != std::string::npos) {
    line_start += 2;
    const size_t line_end = head.find("\r\n", line_start);
    const std::string line = head.substr(line_start, line_end - line_start);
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
