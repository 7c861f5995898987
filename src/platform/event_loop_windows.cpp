// The Windows side of the web server's sockets: Winsock (started once), non-blocking sockets,
// WSAPoll over the sockets added (the loop holds a few hundred at most, so a scan per wait is
// cheap), and for the wake a loopback connection of our own whose reading end the poller
// watches: wake() sends it a byte.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/event_loop.h"
#include "platform/windows_support.h"

namespace avans::platform {
namespace {

constexpr std::size_t kEventsPerWait = 64;

SOCKET native(Socket socket) { return reinterpret_cast<SOCKET>(windows::handle_of(socket)); }
Socket ours(SOCKET socket) {
  return socket == INVALID_SOCKET ? kNoSocket : windows::int_of(reinterpret_cast<void*>(socket));
}

void start_winsock() {
  static const int started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0)
    throw std::runtime_error("Не удалось запустить сеть Windows: " +
                             windows::system_message(static_cast<unsigned long>(started)));
}

// A TCP socket that no started program inherits.
SOCKET new_socket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

bool make_non_blocking(SOCKET socket) {
  u_long yes = 1;
  return ioctlsocket(socket, FIONBIO, &yes) == 0;
}

short poll_events(Interest interest) {
  switch (interest) {
    case Interest::kRead:
      return POLLRDNORM;
    case Interest::kWrite:
      return POLLWRNORM;
    case Interest::kNothing:
      break;
  }
  return 0;
}

// Two connected loopback sockets: the poller watches `reading`, wake() sends on `writing`.
void connect_pair(SOCKET& reading, SOCKET& writing) {
  reading = writing = INVALID_SOCKET;
  const SOCKET listener = new_socket();
  if (listener == INVALID_SOCKET) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  BOOL exclusive = TRUE;
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    writing = new_socket();
    if (writing != INVALID_SOCKET &&
        connect(writing, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      reading = accept(listener, nullptr, nullptr);
    }
  }
  closesocket(listener);
  if (reading == INVALID_SOCKET || !make_non_blocking(reading) || !make_non_blocking(writing)) {
    if (reading != INVALID_SOCKET) closesocket(reading);
    if (writing != INVALID_SOCKET) closesocket(writing);
    reading = writing = INVALID_SOCKET;
    return;
  }
  BOOL yes = TRUE;
  setsockopt(writing, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
}

}  // namespace

struct Poller::System {
  SOCKET wake_reading = INVALID_SOCKET;
  SOCKET wake_writing = INVALID_SOCKET;
  // The sockets added, in the order WSAPoll is given them (the wake's first), and where each is.
  std::vector<WSAPOLLFD> watched;
  std::unordered_map<SOCKET, std::size_t> index;
  // Where the next scan for events starts, so that with more ready sockets than one wait
  // returns, the ones past the first batch are not passed over every time.
  std::size_t next = 0;
};

Poller::Poller() : system_(std::make_unique<System>()), events_(kEventsPerWait) {
  start_winsock();
  connect_pair(system_->wake_reading, system_->wake_writing);
  if (system_->wake_reading == INVALID_SOCKET)
    throw std::runtime_error("WSAPoll: " + windows::system_message(WSAGetLastError()));
  system_->watched.push_back({system_->wake_reading, POLLRDNORM, 0});
}

Poller::~Poller() {
  closesocket(system_->wake_reading);
  closesocket(system_->wake_writing);
}

void Poller::add(Socket socket, Interest interest) {
  const SOCKET s = native(socket);
  if (system_->index.count(s) != 0) return modify(socket, interest);
  system_->index[s] = system_->watched.size();
  system_->watched.push_back({s, poll_events(interest), 0});
}

void Poller::modify(Socket socket, Interest interest) {
  const auto found = system_->index.find(native(socket));
  if (found != system_->index.end()) system_->watched[found->second].events = poll_events(interest);
}

void Poller::remove(Socket socket) {
  const auto found = system_->index.find(native(socket));
  if (found == system_->index.end()) return;
  const std::size_t at = found->second;
  system_->index.erase(found);
  // The last one takes the removed one's place.
  if (at + 1 != system_->watched.size()) {
    system_->watched[at] = system_->watched.back();
    system_->index[system_->watched[at].fd] = at;
  }
  system_->watched.pop_back();
}

std::span<const PollEvent> Poller::wait(std::chrono::milliseconds timeout) {
  std::vector<WSAPOLLFD>& watched = system_->watched;
  for (WSAPOLLFD& entry : watched) entry.revents = 0;
  const int ready = WSAPoll(watched.data(), static_cast<ULONG>(watched.size()),
                            static_cast<INT>(std::clamp<long long>(timeout.count(), -1, INT_MAX)));
  std::size_t count = 0;
  if (ready <= 0) return {events_.data(), count};
  const std::size_t size = watched.size();
  const std::size_t start = system_->next % size;
  std::size_t i = 0;
  for (; i < size && count < events_.size(); ++i) {
    const WSAPOLLFD& entry = watched[(start + i) % size];
    if (entry.revents == 0) continue;
    PollEvent& event = events_[count++];
    event.socket = ours(entry.fd);
    event.woken = entry.fd == system_->wake_reading;
    // A reset or a failure. WSAPoll tells a peer that only ended its sending as a hang-up too;
    // while reading is awaited it comes with readability and is read to its end first.
    event.hung_up = (entry.revents & (POLLERR | POLLNVAL)) != 0 ||
                    ((entry.revents & POLLHUP) != 0 && (entry.revents & POLLRDNORM) == 0);
    if (event.woken) {
      char drained[256];
      while (recv(system_->wake_reading, drained, sizeof drained, 0) > 0) {
      }
      event.socket = kNoSocket;
    }
  }
  system_->next = start + i;
  return {events_.data(), count};
}

void Poller::wake() {
  // A full connection already holds wakes enough: the byte that does not fit is not needed.
  const char one = 1;
  send(system_->wake_writing, &one, 1, 0);
}

Socket listen_on(const std::string& address, int port) {
  start_winsock();
  const SOCKET s = new_socket();
  if (s == INVALID_SOCKET)
    throw std::runtime_error("socket: " + windows::system_message(WSAGetLastError()));
  // SO_REUSEADDR would let a second program bind the same port and take calls meant for us;
  // exclusive use refuses any second bind. (Wine refuses a second bind either way, so a test
  // under wine cannot tell the two apart; Windows itself can.)
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  int error = 0;
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    error = WSAEINVAL;
  } else if (!make_non_blocking(s) ||
             bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 128) != 0) {
    error = WSAGetLastError();
  }
  if (error != 0) {
    closesocket(s);
    throw std::runtime_error("Не удалось занять порт " + std::to_string(port) + " на " + address +
                             ": " + windows::system_message(static_cast<unsigned long>(error)));
  }
  return ours(s);
}

int bound_port(Socket listener) {
  sockaddr_in addr{};
  int len = sizeof addr;
  getsockname(native(listener), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

Socket accept_connection(Socket listener) {
  // An accepted socket takes the listener's non-blocking mode.
  const SOCKET s = accept(native(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  // A reply goes out as head then body; with Nagle's algorithm the body would wait for the
  // client's delayed acknowledgement.
  BOOL yes = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  return ours(s);
}

long receive(Socket socket, char* into, std::size_t room) {
  const int n =
      recv(native(socket), into, static_cast<int>(std::min<std::size_t>(room, 1 << 30)), 0);
  if (n >= 0) return n;
  const int error = WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR ? kWouldBlock : kBroken;
}

long send_parts(Socket socket, std::span<const std::string_view> parts) {
  WSABUF buffers[8];
  DWORD count = 0;
  for (std::string_view part : parts) {
    if (count == std::size(buffers)) break;
    buffers[count++] = {static_cast<ULONG>(std::min<std::size_t>(part.size(), 1u << 30)),
                        const_cast<char*>(part.data())};
  }
  for (;;) {
    DWORD sent = 0;
    if (WSASend(native(socket), buffers, count, &sent, 0, nullptr, nullptr) == 0) {
      if (sent > 0) return static_cast<long>(sent);
      return kBroken;
    }
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (error == WSAEWOULDBLOCK) return kWouldBlock;
    return kBroken;
  }
}

void shut_down_sending(Socket socket) { shutdown(native(socket), SD_SEND); }

void close_socket(Socket socket) { closesocket(native(socket)); }

}  // namespace avans::platform
