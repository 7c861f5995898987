// The native half of the protocol benchmark (protocol_bench.py drives it), so that what is timed
// is the program and the floors, not a Python client.
//
//   protocol_helper model
//       An instant OpenAI-compatible model on a free loopback port: prints the port, then
//       answers every POST at once with one recognised receipt, reading the body without
//       keeping it.
//   protocol_helper client PORT TOKEN
//       Reads commands on stdin, one a line, and answers each with one line:
//         post NAME BODY_FILE [SAVE_FILE]  POST /api/NAME with the file's bytes as the body
//         get PATH [SAVE_FILE]             GET PATH
//             -> "STATUS NANOSECONDS BODY_BYTES": from the first byte sent to the last byte of
//                the answer received (the body is not parsed); one keep-alive connection,
//                opened again outside the timing when the program closed it. Input files are
//                read once and kept.
//         xlsx-floor CELLS_FILE OUT_FILE   bare libxlsxwriter, constant_memory mode, writing the
//                                          cells listed in CELLS_FILE (one JSON array a line)
//         intake-floor BASE64_FILE SCRATCH Base64-decode, write, read back, Base64-encode
//             -> "NANOSECONDS"
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the clock reading here, when called, so whatever a caller does after this call stays out
// of the figure.
long long nanoseconds_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // An empty file makes this insertion set the failbit on `bytes`, which has no effect here: the
  // function still returns an empty string. Only a file that cannot be opened throws.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The first request for a path reads the file and later ones reuse that copy, so a change on disk
// during the run is not seen. A failed read throws before anything is stored, so the path can be
// tried again. The returned reference stays valid as the cache grows, because std::map does not
// move its elements.
const std::string& cached_file(const std::string& path) {
  static std::map<std::string, std::string> files;
  auto it = files.find(path);
  if (it == files.end()) it = files.emplace(path, read_file(path)).first;
  return it->second;
}

// ---- the model ----------------------------------------------------------------------------

int run_model() {
  httplib::Server server;
  // 1 << 30 bytes is 1 GiB, the largest request body the server will take.
  server.set_payload_max_length(std::size_t{1} << 30);
  server.Post(".*", [](const httplib::Request&, httplib::Response& res,
                       const httplib::ContentReader& read) {
    // Returning true asks for the next chunk. The body is drained to its end before the answer is
    // set, yet no more than a chunk at a time is handled here.
    read([](const char*, std::size_t) { return true; });
    res.set_content(
        R"({"choices": [{"index": 0, "message": {"role": "assistant", "content": )"
        R"("```json\n{\"supplier_name\": \"ООО Ромашка\", \"inn\": \"7707083893\", )"
        R"(\"receipt_number\": \"1\", \"receipt_date\": \"05.03.2024\", )"
        R"(\"total_amount\": 250.5, \"items\": [{\"name\": \"Бумага\", \"amount\": 250.5}]}\n```"},)"
        R"( "finish_reason": "stop"}]})",
        "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  // std::endl flushes, which matters because listen_after_bind blocks: a port number left in the
  // buffer would not reach a process reading it through a pipe.
  std::cout << port << std::endl;
  server.listen_after_bind();
  return 0;
}

// ---- the client ---------------------------------------------------------------------------

class Client {
 public:
  Client(int port, std::string token) : port_(port), token_(std::move(token)) {}
  ~Client() { disconnect(); }

  // Sends one request and reads its whole answer; returns the status, fills `body`.
  int exchange(const std::string& method, const std::string& path, const std::string& payload,
               std::string& body, long long& nanos) {
    // Connecting happens before the clock starts, both for the first request and after an answer
    // that closed the connection.
    if (fd_ < 0) connect_now();
    std::string head =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    // Only a POST carries the token and a body length. A GET goes out with the Host line alone,
    // and its payload is expected to be empty.
    if (method == "POST") {
      head += "X-App-Token: " + token_ + "\r\nContent-Type: application/json\r\nContent-Length: " +
              std::to_string(payload.size()) + "\r\n";
    }
    head += "\r\n";
    // The clock covers both sends and the reading of the whole answer, including the copy into
    // `body`. Building the head above is left out.
    const auto start = Clock::now();
    send_all(head.data(), head.size());
    send_all(payload.data(), payload.size());
    const int status = read_answer(body);
    nanos = nanoseconds_since(start);
    // Runs after `nanos` is taken. It leaves fd_ at -1, which makes the next exchange open a new
    // connection.
    if (close_after_) disconnect();
    return status;
  }

 private:
  void connect_now() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("cannot connect");
    int yes = 1;
    // The head and the body go out in separate sends. With Nagle's algorithm on, a small body
    // could wait until the head is acknowledged, and that wait would be counted as the program's
    // time.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Bytes left over from an earlier connection must not be taken for the start of an answer on
    // this one.
    buffer_.clear();
  }

  // Can be called repeatedly: -1 marks the socket as closed, so the destructor does not close a
  // descriptor that exchange has already given up.
  void disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void send_all(const char* data, std::size_t size) {
    while (size > 0) {
      // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
      // closed by the peer into an error return; otherwise SIGPIPE would end the process before
      // the exception could be reported.
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  bool fill() {
    char chunk[64 * 1024];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // Zero means the peer closed the connection and a negative value means an error. Both come
    // back as false, and read_answer throws, since it asks for more only while an answer is
    // incomplete.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Collects bytes in buffer_ until the blank line that ends the head, takes the length from the
  // head, then collects that many body bytes. An answer must carry Content-Length; a chunked one
  // without it is refused.
  int read_answer(std::string& body) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) throw std::runtime_error("connection closed before the answer's head");
    // Keeps the line break of the last header but not the blank line. The erase below drops all
    // four characters, so buffer_ then starts at the body.
    const std::string head = buffer_.substr(0, end + 2);
    buffer_.erase(0, end + 4);
    // For "HTTP/1.1 200 OK" the first space is at index 8, so atoi starts at index 9 and stops
    // after 200.
    const int status = std::atoi(head.c_str() + head.find(' ') + 1);
    // Header names are case-insensitive, so the search runs on a lowercase copy. Lowercasing keeps
    // the length, so a position found there also fits `head`.
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) throw std::runtime_error("answer without a length");
    // 17 is the length of the searched text: 2 for the line break and 15 for "content-length:".
    // stoull skips the space that follows and stops at the end of the line.
    const std::size_t length = std::stoull(head.substr(at + 17));
    close_after_ = lower.find("\r\nconnection: close") != std::string::npos;
    body.reserve(length);
    while (buffer_.size() < length)
      if (!fill()) throw std::runtime_error("connection closed inside the answer's body");
    body.assign(buffer_, 0, length);
    // Removes just this answer's body; bytes received beyond it stay for the next read.
    buffer_.erase(0, length);
    return status;
  }

  int port_;
  std::string token_;
  // -1 means not connected.
  int fd_ = -1;
  // Bytes received but not yet consumed; a single recv can bring the head together with part of
  // the body.
  std::string buffer_;
  bool close_after_ = false;
};

// ---- the floors ---------------------------------------------------------------------------

// Cells as the benchmark lists them: ["format", id, bold, size, centred, wrapped],
// ["width", first_col, last_col, width], ["merge", row, first_col, last_row, last_col],
// ["cell", row, col, format_id_or_0, "s"|"n", value], sorted by row (constant_memory writes
// each row once, in order).
long long xlsx_floor(const std::string& cells_file, const std::string& out) {
  static std::map<std::string, std::vector<nlohmann::json>> cache;
  auto& lines = cache[cells_file];
  // Parsing the JSON lines happens once per cells file and before the clock starts, so the floor
  // measures libxlsxwriter and the walk over ready values, not the parser.
  if (lines.empty()) {
    std::istringstream in(cached_file(cells_file));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  }
  const auto start = Clock::now();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(out.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Авансовый отчет АО-1");
  // Maps the ids used in the cells file to this workbook's formats. A "format" line has to come
  // before the cells that use its id, as the lines are handled in order.
  std::map<int, lxw_format*> formats;
  for (const auto& l : lines) {
    const std::string& kind = l[0].get_ref<const std::string&>();
    if (kind == "format") {
      lxw_format* f = workbook_add_format(workbook);
      if (l[2].get<bool>()) format_set_bold(f);
      // 11 is libxlsxwriter's default font size, so the call is needed only for other sizes.
      if (l[3].get<double>() != 11) format_set_font_size(f, l[3].get<double>());
      if (l[4].get<bool>()) format_set_align(f, LXW_ALIGN_CENTER);
      if (l[5].get<bool>()) format_set_text_wrap(f);
      formats[l[1].get<int>()] = f;
    } else if (kind == "width") {
      worksheet_set_column(sheet, l[1].get<lxw_col_t>(), l[2].get<lxw_col_t>(), l[3].get<double>(),
                           nullptr);
    } else if (kind == "merge") {
      worksheet_merge_range(sheet, l[1].get<lxw_row_t>(), l[2].get<lxw_col_t>(),
                            l[3].get<lxw_row_t>(), l[4].get<lxw_col_t>(), "", nullptr);
    } else if (kind == "cell") {
      const int id = l[3].get<int>();
      // Id 0 stands for no format, which the library takes as a null pointer.
      lxw_format* f = id ? formats[id] : nullptr;
      if (l[4] == "n") {
        worksheet_write_number(sheet, l[1].get<lxw_row_t>(), l[2].get<lxw_col_t>(),
                               l[5].get<double>(), f);
      } else {
        worksheet_write_string(sheet, l[1].get<lxw_row_t>(), l[2].get<lxw_col_t>(),
                               l[5].get_ref<const std::string&>().c_str(), f);
      }
    }
  }
  // Closing assembles the xlsx file and frees the workbook with its formats, so it must come
  // before the clock is read for the time to cover a finished file.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("xlsx floor failed");
  return nanoseconds_since(start);
}

// Plain table-driven Base64 both ways, as fast as a straightforward coder goes (libsodium's is
// constant-time and several times slower, which would flatter whatever is compared with it).
std::string base64_decoded(std::string_view text) {
  static const auto table = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
      t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // An upper bound, trimmed at the end. "YWJjZA==" has 6 characters without its padding, giving 6
  // / 4 * 3 + 3 = 6 bytes of room for the 4 that are decoded.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    // Four 6-bit values make 24 bits, or three bytes. "YWJj" gives 24, 22, 9 and 35, which combine
    // to 0x616263, the bytes of "abc".
    const std::uint32_t v =
        (static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i])]) << 18) |
        (static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i + 1])]) << 12) |
        (static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i + 2])]) << 6) |
        static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i + 3])]);
    *o++ = static_cast<char>(v >> 16);
    *o++ = static_cast<char>(v >> 8);
    *o++ = static_cast<char>(v);
  }
  // Handles the 2 or 3 characters left after the full groups. Two carry 12 bits and yield one
  // byte, three carry 18 and yield two; the spare 4 or 2 bits are dropped.
  std::uint32_t v = 0;
  int bits = 0;
  for (; i < text.size(); ++i) {
    v = (v << 6) | static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = static_cast<char>(v >> bits);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string base64_encoded(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Filling with '=' up front supplies the padding. 4 bytes need (4 + 2) / 3 * 4 = 8 characters;
  // the code writes 6 of them and the last two stay as "==".
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The value has at most 24 bits, so shifting by 18 leaves an index below 64 without a mask,
    // unlike the lower three.
    const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    *o++ = alphabet[v >> 18];
    *o++ = alphabet[(v >> 12) & 63];
    *o++ = alphabet[(v >> 6) & 63];
    *o++ = alphabet[v & 63];
  }
  if (i < bytes.size()) {
    // With one byte left, the missing second byte counts as zero bits and two characters are
    // written; with two bytes left, three are.
    const std::uint32_t v = (p[i] << 16) | (i + 1 < bytes.size() ? p[i + 1] << 8 : 0);
    *o++ = alphabet[v >> 18];
    *o++ = alphabet[(v >> 12) & 63];
    if (i + 1 < bytes.size()) *o++ = alphabet[(v >> 6) & 63];
  }
  return out;
}

// The file must hold padded standard Base64 and nothing else, not even a final line break, because
// the result is compared with it character for character.
long long intake_floor(const std::string& base64_file, const std::string& scratch) {
  const std::string& text = cached_file(base64_file);
  const auto start = Clock::now();
  std::string bytes = base64_decoded(text);
  write_file(scratch, bytes);
  // Frees the decoded bytes before the file is read back, so the two copies are not in memory
  // together.
  bytes = std::string();
  const std::string encoded = base64_encoded(read_file(scratch));
  // Taken before the comparison and the removal of the scratch file, which are not part of the
  // floor.
  const long long nanos = nanoseconds_since(start);
  if (encoded != text) throw std::runtime_error("the floor's Base64 does not read back");
  std::remove(scratch.c_str());
  return nanos;
}

int run_client(int port, const std::string& token) {
  Client client(port, token);
  for (std::string line; std::getline(std::cin, line);) {
    // Words are split at whitespace, so a path containing a space cannot be passed. Missing words
    // stay empty, which is how an absent SAVE_FILE is recognised.
    std::istringstream words(line);
    std::string command, a, b, c;
    words >> command >> a >> b >> c;
    try {
      if (command == "post" || command == "get") {
        const bool post = command == "post";
        // The optional file name is the third argument of "post" but the second of "get", which
        // has no body file.
        const std::string save = post ? c : b;
        std::string body;
        long long nanos = 0;
        // The body file is read while the arguments are evaluated, before exchange starts its
        // clock, so even the first use of a file does not count disk time.
        const int status = client.exchange(post ? "POST" : "GET", post ? "/api/" + a : a,
                                           post ? cached_file(b) : std::string(), body, nanos);
        if (!save.empty()) write_file(save, body);
        // Flushed at once, as a driver that waits for each answer before sending its next command
        // would otherwise hang.
        std::cout << status << ' ' << nanos << ' ' << body.size() << std::endl;
      } else if (command == "xlsx-floor") {
        std::cout << xlsx_floor(a, b) << std::endl;
      } else if (command == "intake-floor") {
        std::cout << intake_floor(a, b) << std::endl;
      } else {
        std::cout << "error unknown command" << std::endl;
      }
    } catch (const std::exception& e) {
      // A failed command still produces one line, which keeps commands and answers in step, and
      // the loop goes on to the next command.
      std::cout << "error " << e.what() << std::endl;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "model") return run_model();
  // The client mode needs exactly a port and a token; any other count falls through to the usage
  // text and exit code 2.
  if (mode == "client" && argc == 4) return run_client(std::atoi(argv[2]), argv[3]);
  std::cerr << "usage: protocol_helper model | client PORT TOKEN" << std::endl;
  return 2;
}
