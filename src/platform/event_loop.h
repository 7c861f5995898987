// The event-loop seam: the sockets of the program's web server and the poller that tells its
// one loop thread which of them can go on. Everything is non-blocking: a call that cannot go on
// now says so (kWouldBlock) and the loop waits for the poller. On Linux a socket is a file
// descriptor, the poller is epoll and the wake from another thread an eventfd. On Windows a
// socket is a Winsock one (its handle has 32 significant bits, so it fits the same int), the
// poller is WSAPoll over the sockets added, and the wake a byte over a loopback connection.
//
// Thread-safety: a Poller and the sockets belong to the loop thread; only Poller::wake() may be
// called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace avans::platform {

// A socket of the system's.
using Socket = int;
inline constexpr Socket kNoSocket = -1;

// What the caller waits for on a socket. A hang-up or an error is reported whatever it waits
// for, kNothing included.
enum class Interest : std::uint8_t { kNothing, kRead, kWrite };

struct PollEvent {
  Socket socket = kNoSocket;
  bool woken = false;    // not a socket's: wake() was called (the wakes are used up)
  bool hung_up = false;  // the peer reset the connection, or the socket failed
};

class Poller {
 public:
  // Throws std::runtime_error when the system gives no poller.
  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  void add(Socket socket, Interest interest);
  void modify(Socket socket, Interest interest);
  void remove(Socket socket);

  // Waits at most `timeout` for at least one event and returns those that came, at most
  // `events.size()` of them (the rest are there at the next wait).
  std::span<const PollEvent> wait(std::chrono::milliseconds timeout);

  // Ends a wait in progress, or the next one, from any thread.
  void wake();

 private:
  struct System;  // the system's poller and wake, each platform's own
  std::unique_ptr<System> system_;
  std::vector<PollEvent> events_;
};

// What a read or write that moved nothing tells.
inline constexpr long kWouldBlock = -1;  // nothing now: wait for the poller
inline constexpr long kBroken = -2;      // the connection is gone or failed

// Listens on `address` (a dotted IPv4 address) and `port` (0: any free one), refusing to share
// the port with another listener. Throws std::runtime_error ("Не удалось занять порт ...").
Socket listen_on(const std::string& address, int port);

// The port `listener` is bound to.
int bound_port(Socket listener);

// A connection waiting on `listener`, made ready for small answers at once (no Nagle delay);
// kNoSocket when none waits (or one vanished before it was taken).
Socket accept_connection(Socket listener);

// Reads at most `room` bytes: the count read, 0 when the peer closed its side, kWouldBlock or
// kBroken.
long receive(Socket socket, char* into, std::size_t room);

// Sends as much of `parts`, in order, as the socket takes now: the count sent, kWouldBlock, or
// kBroken. Never raises a signal on a broken connection.
long send_parts(Socket socket, std::span<const std::string_view> parts);

// Ends the sending side: the peer reads the end of the stream once what was sent arrived.
void shut_down_sending(Socket socket);

void close_socket(Socket socket);

}  // namespace avans::platform
