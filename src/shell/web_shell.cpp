#include "shell/web_shell.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>

namespace avans {
namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJson = "application/json; charset=utf-8";

std::string random_token() {
  if (sodium_init() < 0) throw std::runtime_error("Не удалось запустить генератор случайных чисел");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// Text that could come from anywhere (a file path in a message) must not break the reply, so
// invalid UTF-8 is replaced rather than thrown on.
void reply(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
}

void reply_error(Response& res, int status, const std::string& message) {
  reply(res, status, Json{{"error", message}});
}

// Chosen instead of cpp-httplib's default, which sets SO_REUSEPORT and so would let a second
// program bind the same port and take half of the calls. SO_REUSEADDR alone still refuses a
// second listener on Linux, and lets a restart bind while old connections linger in TIME_WAIT.
void exclusive_socket_options(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool same_token(const std::string& given, const std::string& token) {
  return given.size() == token.size() &&
         sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace

struct WebShell::Impl {
  std::filesystem::path web_dir;
  int port = 0;
  std::string token = random_token();
  std::map<std::string, Operation> operations;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> finished{false};

  bool allowed_host(const std::string& host) const {
    const std::string suffix = ":" + std::to_string(port);
    return host == kHost + suffix || host == "localhost" + suffix;
  }

  HandlerResponse check(const Request& req, Response& res) const {
    const std::string host = req.get_header_value("Host");
    if (!allowed_host(host)) {
      reply_error(res, 403, "Запрос отклонён: чужой адрес сервера в заголовке Host");
    } else if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
      reply_error(res, 403, "Запрос отклонён: запрос пришёл с чужой страницы (Origin)");
    } else if (req.path.starts_with("/api/") &&
               !same_token(req.get_header_value("X-App-Token"), token)) {
      reply_error(res, 403, "Запрос отклонён: нет ключа запуска X-App-Token или он неверен");
    } else {
      return HandlerResponse::Unhandled;
    }
    return HandlerResponse::Handled;
  }

  void call(const Request& req, Response& res) const {
    const std::string name = req.matches[1];
    const auto it = operations.find(name);
    if (it == operations.end()) return reply_error(res, 404, "Неизвестная операция: " + name);
    const Json args = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (args.is_discarded() || !args.is_array())
      return reply_error(res, 400, "Тело запроса должно быть массивом JSON с аргументами");
    try {
      reply(res, 200, it->second.call(complete_arguments(it->second, args.get<Arguments>())));
    } catch (const ArgumentCountError& e) {
      reply_error(res, 400, e.what());
    } catch (const std::exception& e) {
      std::cerr << name << ": " << e.what() << std::endl;
      reply_error(res, 500, e.what());
    } catch (...) {
      std::cerr << name << ": неизвестная ошибка" << std::endl;
      reply_error(res, 500, "Внутренняя ошибка операции " + name);
    }
  }

  void configure() {
    server.set_address_family(AF_INET);
    server.set_socket_options(exclusive_socket_options);
    // A reply goes out as headers then body; with Nagle's algorithm the body would wait for
    // the client's delayed acknowledgement, some 40 ms per call.
    server.set_tcp_nodelay(true);
    // Short, so that stopping does not wait long on a page's idle connections.
    server.set_keep_alive_timeout(2);
    server.set_default_headers(
        {{"Cache-Control", "no-store"}, {"Content-Security-Policy", "default-src 'self'"}});
    for (const char* ext : {"html", "htm"})
      server.set_file_extension_and_mimetype_mapping(ext, "text/html; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("mjs", "text/javascript; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
    server.set_file_extension_and_mimetype_mapping("json", kJson);
    server.set_mount_point("/", web_dir.string());
    server.set_pre_routing_handler(
        [this](const Request& req, Response& res) { return check(req, res); });
    server.Post("/api/([^/]+)", [this](const Request& req, Response& res) { call(req, res); });
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
      reply_error(res, 500, "Внутренняя ошибка сервера");
    });
  }
};

WebShell::WebShell(std::filesystem::path web_dir, int port) : impl_(std::make_unique<Impl>()) {
  impl_->web_dir = std::move(web_dir);
  impl_->port = port;
}

WebShell::~WebShell() { stop(); }

void WebShell::register_operation(Operation op) {
  const std::string name = op.name;
  if (!impl_->operations.emplace(name, std::move(op)).second)
    throw std::logic_error("operation registered twice: " + name);
}

const std::string& WebShell::token() const { return impl_->token; }

int WebShell::port() const { return impl_->port; }

void WebShell::start() {
  Impl& d = *impl_;
  d.configure();
  const bool bound = d.port == 0 ? (d.port = d.server.bind_to_any_port(kHost)) > 0
                                 : d.server.bind_to_port(kHost, d.port);
  if (!bound) {
    throw std::runtime_error("Не удалось занять порт " + std::to_string(d.port) + " на " + kHost +
                             ": его занимает другая программа");
  }
  d.thread = std::thread([&d] {
    d.server.listen_after_bind();
    d.finished = true;
  });
  // stop() before the accept loop has begun would be lost, so wait for it to run.
  while (!d.server.is_running() && !d.finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WebShell::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

std::string WebShell::page_url(const std::string& page) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/" + page +
         "#token=" + impl_->token;
}

}  // namespace avans
