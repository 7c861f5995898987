// Test support: a real HTTP or HTTPS server on a free port of 127.0.0.1 that records every
// request it gets and answers through the handler a test sets, so a provider is tested against
// what it really sends over the wire. A server that speaks TLS takes its certificate from a
// testing::TestAuthority.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace avans::testing {

class LocalTestServer {
 public:
  struct Seen {
    std::string path;
    std::string body;
    httplib::Headers headers;
    httplib::MultipartFormDataMap files;
    std::string header(const char* name) const {
      auto it = headers.find(name);
      return it == headers.end() ? std::string() : it->second;
    }
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LocalTestServer() : server_(std::make_unique<httplib::Server>()) { start("http"); }
  LocalTestServer(const std::filesystem::path& cert, const std::filesystem::path& key)
      : server_(std::make_unique<httplib::SSLServer>(utf8(cert).c_str(), utf8(key).c_str())) {
    start("https");
  }
  ~LocalTestServer() {
    server_->stop();
    thread_.join();
  }

  // Every later request is answered by `handler` (by default: 200 and an empty JSON object).
  void answer(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }
  // Shorthand for a fixed answer.
  void answer(int status, std::string body, std::string type = "application/json") {
    answer([=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, type);
    });
  }

  // A TLS server is named by its host name: curl over Schannel matches the certificate's DNS
  // names alone, never its IP addresses.
  std::string url() const {
    return scheme_ + (scheme_ == "https" ? "://localhost:" : "://127.0.0.1:") +
           std::to_string(port_);
  }
  int port() const { return port_; }

  std::vector<Seen> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  // OpenSSL takes a file's name as UTF-8 on every system (a path's own narrow text is the ANSI
  // code page's on Windows).
  static std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

  void start(const std::string& scheme) {
    scheme_ = scheme;
    if (!server_->is_valid()) throw std::runtime_error("test server cannot start");
    server_->set_payload_max_length(std::size_t{1} << 30);
    // The library's five seconds also bound the TLS handshake: a client starved of the processor
    // that long (wine's programs share one wineserver on a busy machine) was dropped before its
    // first request. A test that wants a slow server makes its handler slow instead.
    server_->set_read_timeout(60, 0);
    server_->set_write_timeout(60, 0);
    server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(Seen{req.path, req.body, req.headers, req.files});
        handler = handler_;
      }
      if (handler) {
        handler(req, res);
      } else {
        res.set_content("{}", "application/json");
      }
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("test server cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is lost on a server that has not begun to listen, so wait for it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string scheme_;
  int port_ = 0;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<Seen> seen_;
};

}  // namespace avans::testing
