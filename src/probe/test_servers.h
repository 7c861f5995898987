// Local servers for the probe's tests: a scripted TCP server that can answer like an HTTP
// server or misbehave in ways a real one can (stay silent, trickle, reset, cut a body
// short), an HTTPS server, and a throw-away certificate authority (the test support's).
// Every server listens on 127.0.0.1 on a port the system picks.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/utf8_path.h"
#include "probe/test_sockets.h"
#include "testing/test_authority.h"

namespace avans::probe::testing {

// One accepted connection, as a script sees it.
class Connection {
 public:
  Connection(TestSocket fd, std::string head, std::function<bool(std::chrono::milliseconds)> pause)
      : fd_(fd), head_(std::move(head)), pause_(std::move(pause)) {}
  ~Connection();  // closes the connection unless reset() did
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& request_head() const { return head_; }
  void send(std::string_view bytes);
  // Waits, returning early (false) when the server is being stopped.
  bool pause(std::chrono::milliseconds time) { return pause_(time); }
  // Closes with a reset instead of an orderly end.
  void reset();

 private:
  TestSocket fd_;
  std::string head_;
  std::function<bool(std::chrono::milliseconds)> pause_;
};

class ScriptedServer {
 public:
  using Script = std::function<void(Connection&)>;

  // With `read_request` false the script runs as soon as a connection is accepted.
  explicit ScriptedServer(Script script, bool read_request = true);
  ~ScriptedServer();

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> request_heads() const;

  // A complete HTTP/1.1 response.
  static Script respond(int status, std::string reason, std::string content_type, std::string body);

 private:
  void serve();
  void handle(TestSocket fd);
  bool pause(std::chrono::milliseconds time);

  Script script_;
  bool read_request_;
  TestSocket listener_ = kNoTestSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

// A test authority (ca.pem) and a server certificate it signed for 127.0.0.1 and localhost
// (server.pem, server.key), in a folder removed on destruction.
class TestAuthority {
 public:
  std::string ca_file() const { return path_to_utf8(made_.ca_bundle()); }
  std::string cert_file() const { return path_to_utf8(made_.server_cert()); }
  std::string key_file() const { return path_to_utf8(made_.server_key()); }

 private:
  avans::testing::TestAuthority made_;
};

// An HTTPS server answering GET /api/terrorist with a fixed JSON body.
class HttpsServer {
 public:
  HttpsServer(const TestAuthority& authority, std::string json_body);
  ~HttpsServer();
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int unused_port();

// The value of a header in a raw request head, if the head has that header.
std::optional<std::string> header_value(const std::string& head, std::string_view name);
// The query string of the request line.
std::string request_query(const std::string& head);

}  // namespace avans::probe::testing
