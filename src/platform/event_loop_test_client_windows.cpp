// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <stdexcept>

#include "platform/event_loop_test_client.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

// The class keeps its socket as an int on both platforms; this turns it back into the SOCKET that
// Winsock calls take.
SOCKET native(int socket) { return reinterpret_cast<SOCKET>(windows::handle_of(socket)); }

}  // namespace

TestClient::TestClient(int port) {
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);  // counted: as many starts as cleanups never matter here
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  // A failed socket() short-circuits the connect, and only a real handle is closed. The cleanup
  // has to happen here because the destructor does not run when the constructor throws.
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    throw std::runtime_error("connect");
  }
  socket_ = windows::int_of(reinterpret_cast<void*>(s));
}

TestClient::~TestClient() { close(); }

bool TestClient::send(std::string_view bytes) {
  // The :: is needed: inside the class a plain send would name this method. A failure returns -1,
  // which never equals the size, so it gives false like a partial send.
  return ::send(native(socket_), bytes.data(), static_cast<int>(bytes.size()), 0) ==
         static_cast<int>(bytes.size());
}

std::string TestClient::read_to_end() {
  std::string got;
  char buffer[16];
  // recv gives 0 once the other side has ended its sending and a negative value on an error;
  // either ends the loop with what came so far.
  for (int n; (n = recv(native(socket_), buffer, sizeof buffer, 0)) > 0;) got.append(buffer, n);
  return got;
}

void TestClient::close(bool reset) {
  if (socket_ < 0) return;
  if (reset) {
    linger zero{1, 0};  // closing with a zero linger time resets the connection
    setsockopt(native(socket_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&zero),
               sizeof zero);
  }
  closesocket(native(socket_));
  // Marks the socket as closed, so the destructor's call after an explicit close() returns at
  // once.
  socket_ = -1;
}

}  // namespace avans::platform
