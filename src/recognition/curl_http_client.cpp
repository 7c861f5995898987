#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "common/utf8_path.h"
#include "platform/system_certificates.h"
#include "recognition/http_client.h"

namespace avans::recognition {
namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("Не удалось инициализировать библиотеку libcurl");
    }
  });
}

struct ResponseSink {
  std::string body;
  std::size_t limit = 0;
  bool too_big = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ResponseSink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->too_big = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body.append(data, n);
  return n;
}

// Streams a form part from the caller's memory, since curl_mime_data would copy it.
struct PartReader {
  std::string_view data;
  size_t pos = 0;
};

size_t read_part(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<PartReader*>(user);
  const size_t n = std::min(size * count, r->data.size() - r->pos);
  std::copy_n(r->data.data() + r->pos, n, buffer);
  r->pos += n;
  return n;
}

int seek_part(void* user, curl_off_t offset, int origin) {
  auto* r = static_cast<PartReader*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > r->data.size()) {
    return CURL_SEEKFUNC_FAIL;
  }
  r->pos = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Streams a body given in parts, piece after piece, from the caller's memory.
struct PartsReader {
  const std::vector<std::string_view>* parts;
  size_t part = 0;  // the piece being sent
  size_t pos = 0;   // within it
};

size_t read_parts(char* buffer, size_t size, size_t count, void* user) {
  auto* r = static_cast<PartsReader*>(user);
  const size_t room = size * count;
  size_t n = 0;
  while (n < room && r->part < r->parts->size()) {
    const std::string_view piece = (*r->parts)[r->part];
    const size_t take = std::min(room - n, piece.size() - r->pos);
    std::copy_n(piece.data() + r->pos, take, buffer + n);
    n += take;
    r->pos += take;
    if (r->pos == piece.size()) {
      ++r->part;
      r->pos = 0;
    }
  }
  return n;
}

// curl rewinds a body it must send again (an authentication round, a reused connection that
// was closed under it).
int seek_parts(void* user, curl_off_t offset, int origin) {
  auto* r = static_cast<PartsReader*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_FAIL;
  auto left = static_cast<size_t>(offset);
  r->part = 0;
  while (r->part < r->parts->size() && left >= (*r->parts)[r->part].size()) {
    left -= (*r->parts)[r->part].size();
    ++r->part;
  }
  if (r->part == r->parts->size() && left > 0) return CURL_SEEKFUNC_FAIL;
  r->pos = left;
  return CURL_SEEKFUNC_OK;
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("Не удалось прочитать файл сертификатов «" + path + "»");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CURLOPT_CAINFO would replace the system bundle, so the system bundle and the extra one are
// joined in memory and handed over as one blob.
std::string combined_ca_bundle(CURL* curl, const std::string& extra_file) {
  char* system_file = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system_file) != CURLE_OK) system_file = nullptr;
  std::string bundle = platform::system_root_certificates(system_file);
  bundle += '\n';
  bundle += read_text_file(extra_file);
  return bundle;
}

void set_form(CURL* curl, curl_mime* mime, std::vector<PartReader>& readers,
              const HttpRequest& request) {
  readers.reserve(request.form.size());  // the readers' addresses must stay put
  for (const HttpFormPart& p : request.form) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, p.name.c_str());
    readers.push_back(PartReader{p.data, 0});
    curl_mime_data_cb(part, static_cast<curl_off_t>(p.data.size()), read_part, seek_part, nullptr,
                      &readers.back());
    if (!p.file_name.empty()) curl_mime_filename(part, p.file_name.c_str());
    if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
}

long as_millis(std::chrono::milliseconds d) {
  return std::max<long>(1, static_cast<long>(d.count()));
}

class CurlHttpClient final : public HttpClient {
 public:
  HttpResponse post(const HttpRequest& request) override {
    init_curl_once();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("Не удалось создать HTTP-запрос");
    CURL* c = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    ResponseSink sink;
    sink.limit = request.max_response_bytes;

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, as_millis(request.connect_timeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, as_millis(request.total_timeout));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    std::string ca_bundle;
    if (!request.extra_ca_file.empty()) {
      ca_bundle = combined_ca_bundle(c, request.extra_ca_file);
      curl_blob blob{ca_bundle.data(), ca_bundle.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }

    curl_slist* raw_headers = nullptr;
    for (const std::string& h : request.headers)
      raw_headers = curl_slist_append(raw_headers, h.c_str());
    // A large body would otherwise wait for "100 Continue", which not every server sends.
    raw_headers = curl_slist_append(raw_headers, "Expect:");
    CurlPtr<curl_slist> headers(raw_headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CurlPtr<curl_mime> mime;
    std::vector<PartReader> readers;
    PartsReader parts{&request.body_parts};
    if (!request.form.empty()) {
      mime.reset(curl_mime_init(c));
      set_form(c, mime.get(), readers, request);
    } else if (!request.body_parts.empty()) {
      curl_off_t size = 0;
      for (std::string_view piece : request.body_parts)
        size += static_cast<curl_off_t>(piece.size());
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_READFUNCTION, read_parts);
      curl_easy_setopt(c, CURLOPT_READDATA, &parts);
      curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, seek_parts);
      curl_easy_setopt(c, CURLOPT_SEEKDATA, &parts);
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, size);
    } else {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode rc = curl_easy_perform(c);
    if (sink.too_big) throw std::runtime_error("Ответ сервера слишком велик");
    if (rc != CURLE_OK) throw std::runtime_error(error[0] ? error : curl_easy_strerror(rc));
    HttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
  }
};

}  // namespace

std::string joined_body(const HttpRequest& request) {
  if (request.body_parts.empty()) return std::string(request.body);
  std::string body;
  for (std::string_view piece : request.body_parts) body += piece;
  return body;
}

HttpClient& curl_http_client() {
  static CurlHttpClient client;
  return client;
}

}  // namespace avans::recognition
