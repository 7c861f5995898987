// Winsock is started once, for the whole test program, before the first socket is made.
#include <winsock2.h>

#include <stdexcept>

#include "probe/test_sockets.h"

namespace avans::probe::testing {
namespace {

// The static is set by the first call alone, even with several threads calling, and keeps its
// result: after a failed start every later call throws as well.
void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

// Undoes the cast made when the socket was handed out, so the system's unsigned handle passes
// through the signed TestSocket unchanged.
SOCKET raw(TestSocket socket) { return static_cast<SOCKET>(socket); }

}  // namespace

TestSocket listen_on_loopback(int& port) {
  start_winsock();
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket() failed");
  // No other socket may take the port over while it is ours.
  BOOL exclusive = TRUE;
  // The option must be set before bind() to have an effect on it.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 16) != 0) {
    closesocket(s);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  int len = sizeof addr;
  // The address was bound with port 0, so only now is the chosen port known.
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return static_cast<TestSocket>(s);
}

bool readable(TestSocket socket, int timeout_ms) {
  WSAPOLLFD p{raw(socket), POLLRDNORM, 0};
  // A timeout gives 0 and a failure a negative number; both read as "nothing to take".
  return WSAPoll(&p, 1, timeout_ms) > 0;
}

TestSocket accept_one(TestSocket listener) {
  const SOCKET s = accept(raw(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoTestSocket : static_cast<TestSocket>(s);
}

long receive_some(TestSocket socket, char* into, std::size_t room) {
  return recv(raw(socket), into, static_cast<int>(room), 0);
}

long send_some(TestSocket socket, const char* bytes, std::size_t size) {
  // Winsock takes the length as an int and raises no signal for a closed peer, so no flag is
  // needed.
  return send(raw(socket), bytes, static_cast<int>(size), 0);
}

void reset_and_close(TestSocket socket) {
  // On with zero seconds: closesocket() then discards unsent data and resets the connection.
  linger l{1, 0};
  setsockopt(raw(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  closesocket(raw(socket));
}

void close_test_socket(TestSocket socket) { closesocket(raw(socket)); }

}  // namespace avans::probe::testing
