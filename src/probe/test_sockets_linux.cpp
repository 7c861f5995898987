/*
 * Implements the test sockets with Berkeley calls, where a TestSocket is the file descriptor
 * itself. A listener comes from listen_on_loopback, readable() tells when accepting or receiving
 * will not wait, and one of the two closing calls ends each socket.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "probe/test_sockets.h"

namespace avans::probe::testing {

TestSocket listen_on_loopback(int& port) {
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
  // Port 0 let the system choose, so the number is read back here and turned from network to host
  // byte order.
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool readable(TestSocket socket, int timeout_ms) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  // A hang-up or socket error counts as readable too; the following receive then reports it. A
  // timeout or failed poll gives false.
  return poll(&p, 1, timeout_ms) > 0;
}

TestSocket accept_one(TestSocket listener) {
  const int fd = accept(static_cast<int>(listener), nullptr, nullptr);
  return fd < 0 ? kNoTestSocket : fd;
}

long receive_some(TestSocket socket, char* into, std::size_t room) {
  return recv(static_cast<int>(socket), into, room, 0);
}

long send_some(TestSocket socket, const char* bytes, std::size_t size) {
  return send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
}

void reset_and_close(TestSocket socket) {
  const int fd = static_cast<int>(socket);
  // Lingering switched on with zero seconds makes close() drop unsent data and send a reset.
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  shutdown(fd, SHUT_RD);
  close(fd);
}

void close_test_socket(TestSocket socket) { close(static_cast<int>(socket)); }

}  // namespace avans::probe::testing
