// The web shell: our own local HTTP server standing in for a GUI shell. It serves the web
// folder as the root and the registered operations at POST /api/<name>, whose body is the JSON
// array of arguments. Answers: 200 with the operation's JSON result; 404 for a name that is not
// registered; 400 for a body that is not a JSON array or a wrong number of arguments; 500 for
// a failure that escapes an operation (a plain read); each error as {"error": "..."}.
//
// Only the program's own page may talk to it: every request must name our host in Host
// ("127.0.0.1:<port>" or "localhost:<port>", against DNS rebinding) and, when it carries an
// Origin, come from that same origin; every /api/ call must carry the launch token in the
// header X-App-Token. Refusals answer 403. Every response carries Cache-Control: no-store and
// the Content-Security-Policy default-src 'self'.
//
// The server binds 127.0.0.1 only and without SO_REUSEPORT, so a second program cannot share
// the port. The HTTP server under it (shell/web_server.h) holds the limits that keep a hostile
// page or a stuck client from starving the window: refusals are sent before a body is read and
// close the connection, heads and bodies are capped, slow heads time out. A body is taken only
// for a call of a registered operation that carries the token: a page request, a wrong method
// or an unknown operation is refused at its head. Only regular files whose real path lies
// inside the web folder are served.
//
// Thread-safety: register every operation before start(); the operations then run on the
// server's worker threads, several at a time, those marked runs_long on workers of their own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "shell/operation.h"
#include "shell/web_server.h"

namespace avans::shell {

class WebShell {
 public:
  // `web_dir` is served as the root. `port` 0 takes any free port (for tests), as do
  // `server` options other than the program's (for tests of the limits).
  WebShell(std::filesystem::path web_dir, int port, WebServerOptions server = {});
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Throws std::logic_error when the name is registered already.
  void register_operation(Operation op);

  // The launch token of this start: 64 hex digits of 32 random bytes.
  const std::string& token() const;

  // Binds 127.0.0.1 and serves on background threads. Throws std::runtime_error when the port
  // cannot be bound (another program holds it).
  void start();
  // Stops serving and waits for the calls in progress. Safe to call more than once.
  void stop();

  // The bound port once started.
  int port() const;

  // http://127.0.0.1:<port>/<page>#token=<token>: the address the window opens.
  std::string page_url(const std::string& page) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace avans::shell
