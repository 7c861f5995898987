/*
 * A blocking loopback client on plain POSIX calls: it connects on construction, sends, reads to
 * the end of the stream and closes, in order or by a reset.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/event_loop_test_client.h"

namespace avans::platform {

TestClient::TestClient(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  // The destructor does not run when a constructor throws, so the socket is closed here.
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(socket_);
    throw std::runtime_error("connect");
  }
}

TestClient::~TestClient() { close(); }

// A write that takes only some of the bytes also counts as false.
bool TestClient::send(std::string_view bytes) {
  return ::write(socket_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string TestClient::read_to_end() {
  std::string got;
  char buffer[16];
  // read() blocks until data comes; 0 at the end of the stream or -1 on an error ends the loop.
  for (ssize_t n; (n = ::read(socket_, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

void TestClient::close(bool reset) {
  // Makes a second call harmless, such as the destructor's after a test has already closed the
  // client.
  if (socket_ < 0) return;
  if (reset) {
    linger zero{1, 0};  // closing with a zero linger time resets the connection
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &zero, sizeof zero);
  }
  ::close(socket_);
  socket_ = -1;
}

}  // namespace avans::platform
