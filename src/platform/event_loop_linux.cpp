/*
 * Implements non-blocking TCP sockets and a poller on epoll, with an eventfd as the wake from
 * other threads. The wake descriptor sits in the same epoll set as the sockets, so one epoll_wait
 * covers both, and wait() turns what is ready into PollEvents. The socket calls fold errno into
 * kWouldBlock, after which the caller goes back to the poller, or kBroken. Registration is
 * level-triggered: a condition that is not dealt with is reported again at the next wait.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/event_loop.h"

namespace avans::platform {
namespace {

// Sizes both events_ and the array given to epoll_wait, so wait() can fill events_ without growing
// it.
constexpr std::size_t kEventsPerWait = 64;

// epoll reports EPOLLHUP and EPOLLERR whatever the mask says, so a mask of 0 for kNothing still
// lets a reset through.
std::uint32_t epoll_events(Interest interest) {
  switch (interest) {
    case Interest::kRead:
      return EPOLLIN | EPOLLRDHUP;
    case Interest::kWrite:
      return EPOLLOUT;
    case Interest::kNothing:
      break;
  }
  return 0;
}

void control(int poll_fd, int op, int fd, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  // epoll hands this value back with the event; wait() uses it to tell which socket is ready.
  ev.data.fd = fd;
  epoll_ctl(poll_fd, op, fd, &ev);
}

}  // namespace

// The -1 values mean "not open"; the constructor closes only descriptors that are not negative.
struct Poller::System {
  int poll_fd = -1;
  int wake_fd = -1;
};

Poller::Poller() : system_(std::make_unique<System>()), events_(kEventsPerWait) {
  system_->poll_fd = epoll_create1(EPOLL_CLOEXEC);
  system_->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (system_->poll_fd < 0 || system_->wake_fd < 0) {
    // Saved first because close() may overwrite errno before the message is built.
    const int error = errno;
    for (int fd : {system_->poll_fd, system_->wake_fd})
      if (fd >= 0) ::close(fd);
    throw std::runtime_error(std::string("epoll: ") + std::strerror(error));
  }
  control(system_->poll_fd, EPOLL_CTL_ADD, system_->wake_fd, EPOLLIN);
}

Poller::~Poller() {
  ::close(system_->poll_fd);
  ::close(system_->wake_fd);
}

void Poller::add(Socket socket, Interest interest) {
  control(system_->poll_fd, EPOLL_CTL_ADD, socket, epoll_events(interest));
}

void Poller::modify(Socket socket, Interest interest) {
  control(system_->poll_fd, EPOLL_CTL_MOD, socket, epoll_events(interest));
}

void Poller::remove(Socket socket) { epoll_ctl(system_->poll_fd, EPOLL_CTL_DEL, socket, nullptr); }

// The span points into events_, so the next wait() overwrites what it shows. A timeout gives n = 0
// and an interrupted or failed wait -1; both skip the loop and return an empty span.
std::span<const PollEvent> Poller::wait(std::chrono::milliseconds timeout) {
  epoll_event ready[kEventsPerWait];
  const int n = epoll_wait(system_->poll_fd, ready, static_cast<int>(kEventsPerWait),
                           static_cast<int>(timeout.count()));
  std::size_t count = 0;
  for (int i = 0; i < n; ++i) {
    PollEvent& event = events_[count++];
    event.socket = ready[i].data.fd;
    event.woken = event.socket == system_->wake_fd;
    // EPOLLRDHUP is left out: a peer that only ended its sending side is not hung up, and the
    // caller learns of it when receive() returns 0.
    event.hung_up = (ready[i].events & (EPOLLHUP | EPOLLERR)) != 0;
    if (event.woken) {
      // Reading resets the eventfd counter to zero, so three wakes before one wait give a single
      // woken event. Without the read the descriptor would stay ready and end every later wait at
      // once.
      std::uint64_t wakes;
      [[maybe_unused]] auto read = ::read(system_->wake_fd, &wakes, sizeof wakes);
      event.socket = kNoSocket;
    }
  }
  return {events_.data(), count};
}

// The write adds one to a counter that stays until wait() reads it, so a wake sent before the wait
// begins is not lost.
void Poller::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(system_->wake_fd, &one, sizeof one);
}

Socket listen_on(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  // SO_REUSEADDR alone still refuses a second listener on Linux (SO_REUSEPORT would let a
  // second program take half of the calls), and lets a restart bind while old connections
  // linger in TIME_WAIT.
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // The steps run in order and stop at the first failure, so one branch closes the descriptor for
  // all three.
  if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("Не удалось занять порт " + std::to_string(port) + " на " + address +
                             ": " + std::strerror(error));
  }
  return fd;
}

// For a listener opened with port 0 this is the port the kernel picked; it arrives in network byte
// order, hence ntohs.
int bound_port(Socket listener) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

Socket accept_connection(Socket listener) {
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
  // are given again here.
  const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return kNoSocket;
  // A reply goes out as head then body; with Nagle's algorithm the body would wait for the
  // client's delayed acknowledgement, some 40 ms per call.
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

long receive(Socket socket, char* into, std::size_t room) {
  const ssize_t n = ::recv(socket, into, room, 0);
  if (n >= 0) return n;
  // An interrupted read is tried again when the poller next tells the socket is readable.
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kBroken;
}

// At most the first eight parts go into one call, and the kernel may take fewer bytes than those
// hold. The caller must compare the count with its total and send the rest later. The parts must
// hold at least one byte, since a result of 0 is returned as kBroken.
long send_parts(Socket socket, std::span<const std::string_view> parts) {
  iovec vectors[8];
  std::size_t count = 0;
  for (std::string_view part : parts) {
    if (count == std::size(vectors)) break;
    vectors[count++] = {const_cast<char*>(part.data()), part.size()};
  }
  msghdr message{};
  message.msg_iov = vectors;
  message.msg_iovlen = count;
  for (;;) {
    // MSG_NOSIGNAL makes a broken connection fail with EPIPE instead of raising SIGPIPE, which by
    // default ends the process.
    const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kWouldBlock;
    return kBroken;
  }
}

void shut_down_sending(Socket socket) { ::shutdown(socket, SHUT_WR); }

void close_socket(Socket socket) { ::close(socket); }

}  // namespace avans::platform
