#include "shell/web_shell.h"

#include <sodium.h>

#include <iostream>
#include <map>
#include <stdexcept>

#include "common/json_parse.h"
#include "common/json_text.h"
#include "common/random_hex.h"
#include "shell/web_files.h"

namespace avans::shell {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJson = "application/json; charset=utf-8";

// Text that could come from anywhere (a file path in a message) must not break the reply, so
// invalid UTF-8 is replaced rather than thrown on.
WebResponse reply(int status, const Json& body) {
  WebResponse r;
  r.status = status;
  r.content_type = kJson;
  r.body = to_json_compact(body);
  return r;
}

WebResponse reply_error(int status, const std::string& message) {
  return reply(status, Json{{"error", message}});
}

// The sizes are compared first because sodium_memcmp reads token.size() bytes from both buffers.
// It takes the same time wherever they differ, so timing does not tell how much of a guess was
// right.
bool same_token(const std::string& given, const std::string& token) {
  return given.size() == token.size() &&
         sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace

struct WebShell::Impl {
  std::filesystem::path web_dir;
  int port = 0;
  WebServerOptions server_options;
  std::string token = random_hex(32);
  std::map<std::string, Operation> operations;
  std::unique_ptr<WebFiles> files;
  // Declared last and so destroyed first: its callbacks use the members above.
  std::unique_ptr<WebServer> server;

  bool allowed_host(const std::string& host) const {
    const std::string suffix = ":" + std::to_string(port);
    return host == kHost + suffix || host == "localhost" + suffix;
  }

  // The operation a path /api/<name> calls, or null.
  const Operation* operation(const std::string& path) const {
    if (!path.starts_with("/api/")) return nullptr;
    const std::string name = path.substr(5);
    const auto it = name.find('/') == std::string::npos ? operations.find(name) : operations.end();
    return it == operations.end() ? nullptr : &it->second;
  }

  // Runs before a body is read: a refusal is answered at once and the connection closed. So
  // that a body is received only for a call of our own page, every request that is not one is
  // refused here, before its body: a page request that announces one too.
  std::optional<WebResponse> screen(const WebRequest& req) const {
    const std::string host = req.header("Host");
    if (!allowed_host(host))
      return reply_error(403, "Запрос отклонён: чужой адрес сервера в заголовке Host");
    if (req.has_header("Origin") && req.header("Origin") != "http://" + host)
      return reply_error(403, "Запрос отклонён: запрос пришёл с чужой страницы (Origin)");
    if (req.path.starts_with("/api/")) {
      if (!same_token(req.header("X-App-Token"), token))
        return reply_error(403, "Запрос отклонён: нет ключа запуска X-App-Token или он неверен");
      const std::string name = req.path.substr(5);
      if (req.method != "POST")
        return reply_error(405, "Операции вызываются методом POST: " + name);
      if (!operation(req.path)) return reply_error(404, "Неизвестная операция: " + name);
      return std::nullopt;
    }
    if (req.method != "GET" && req.method != "HEAD")
      return reply_error(405, "Метод не поддерживается: " + req.method);
    if (req.content_length > 0)
      return reply_error(413, "Запрос отклонён: у запроса страницы не бывает тела");
    return std::nullopt;
  }

  // A call of an operation marked runs_long goes to the long calls' workers.
  bool runs_long(const WebRequest& req) const {
    const Operation* op = operation(req.path);
    return op && op->runs_long;
  }

  WebResponse handle(WebRequest& req) const {
    if (req.path.starts_with("/api/")) return call(req);
    std::optional<WebFile> file = files->read(req.path);
    if (!file) return reply_error(404, "Страница не найдена: " + req.path);
    WebResponse r;
    r.content_type = std::move(file->content_type);
    r.body = std::move(file->content);
    r.omit_body = req.method == "HEAD";
    return r;
  }

  // A call the screen let through: POST to a registered operation.
  WebResponse call(WebRequest& req) const {
    const std::string name = req.path.substr(5);
    const Operation* op = operation(req.path);
    if (!op) return reply_error(404, "Неизвестная операция: " + name);
    // A receipt's Base64 is held once, in its argument, which takes over the body's buffer.
    Json args = parse_json_text_moving_strings(std::move(req.body));
    req.body = std::string();
    if (args.is_discarded() || !args.is_array())
      return reply_error(400, "Тело запроса должно быть массивом JSON с аргументами");
    Arguments given;
    given.reserve(args.size());
    for (Json& value : args) given.push_back(std::move(value));
    args = Json();
    try {
      Arguments complete = complete_arguments(*op, std::move(given));
      if (!op->call_text) return reply(200, op->call(std::move(complete)));
      WebResponse r;
      r.status = 200;
      r.content_type = kJson;
      r.body = op->call_text(complete);
      return r;
    } catch (const ArgumentCountError& e) {
      return reply_error(400, e.what());
    } catch (const std::exception& e) {
      std::cerr << name << ": " << e.what() << std::endl;
      return reply_error(500, e.what());
    } catch (...) {
      std::cerr << name << ": неизвестная ошибка" << std::endl;
      return reply_error(500, "Внутренняя ошибка операции " + name);
    }
  }
};

WebShell::WebShell(std::filesystem::path web_dir, int port, WebServerOptions server)
    : impl_(std::make_unique<Impl>()) {
  impl_->web_dir = std::move(web_dir);
  impl_->port = port;
  impl_->server_options = std::move(server);
}

WebShell::~WebShell() { stop(); }

void WebShell::register_operation(Operation op) {
  // Copied first, because `op` is moved from in the same call that needs its name as the key.
  const std::string name = op.name;
  if (!impl_->operations.emplace(name, std::move(op)).second)
    throw std::logic_error("operation registered twice: " + name);
}

const std::string& WebShell::token() const { return impl_->token; }

int WebShell::port() const { return impl_->port; }

void WebShell::start() {
  Impl& d = *impl_;
  d.files = std::make_unique<WebFiles>(d.web_dir);
  WebServerOptions options = d.server_options;
  options.default_headers = {{"Cache-Control", "no-store"},
                             {"Content-Security-Policy", "default-src 'self'"},
                             {"X-Content-Type-Options", "nosniff"}};
  // A receipt travels as Base64 (4 bytes for 3) inside the call's JSON.
  options.body_too_large =
      "Запрос слишком велик: больше " + std::to_string(options.limits.max_body_bytes >> 20) +
      " МБ. Файл чека должен быть не больше " +
      std::to_string((options.limits.max_body_bytes >> 20) * 3 / 4 - 1) + " МБ";
  d.server = std::make_unique<WebServer>(
      std::move(options), [&d](const WebRequest& req) { return d.screen(req); },
      [&d](WebRequest& req) { return d.handle(req); },
      [&d](const WebRequest& req) { return d.runs_long(req); });
  try {
    d.server->listen(kHost, d.port);
  } catch (const std::exception&) {
    throw std::runtime_error("Не удалось занять порт " + std::to_string(d.port) + " на " + kHost +
                             ": его занимает другая программа");
  }
  d.port = d.server->port();
}

void WebShell::stop() {
  // There is no server before start(), and the destructor comes through here as well, so the null
  // check is needed.
  if (impl_->server) impl_->server->stop();
}

// The token sits after "#", a part browsers do not send to a server; the page's script has to read
// it there and pass it on in X-App-Token.
std::string WebShell::page_url(const std::string& page) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(impl_->port) + "/" + page +
         "#token=" + impl_->token;
}

}  // namespace avans::shell
