#include "platform/event_loop.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace avans::platform {
namespace {

using namespace std::chrono_literals;

// A blocking client of the test's own, connected to 127.0.0.1:`port`.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("connect");
  }
  return fd;
}

// The events of waits until one for `socket` comes, or a second has passed.
std::optional<PollEvent> event_for(Poller& poller, Socket socket) {
  const auto until = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < until) {
    for (const PollEvent& event : poller.wait(50ms)) {
      if (event.socket == socket) return event;
    }
  }
  return std::nullopt;
}

class EventLoop : public ::testing::Test {
 protected:
  void TearDown() override {
    if (client_ >= 0) ::close(client_);
    if (served_ != kNoSocket) close_socket(served_);
    close_socket(listener_);
  }

  // The listener's side of a new connection, once the poller tells it is there.
  Socket accept_one() {
    client_ = connect_to(port_);
    EXPECT_TRUE(event_for(poller_, listener_));
    served_ = accept_connection(listener_);
    EXPECT_NE(served_, kNoSocket);
    return served_;
  }

  Socket listener_ = listen_on("127.0.0.1", 0);
  int port_ = bound_port(listener_);
  Poller poller_;
  int client_ = -1;
  Socket served_ = kNoSocket;

 public:
  EventLoop() { poller_.add(listener_, Interest::kRead); }
};

TEST_F(EventLoop, AcceptsReadsAndWritesWithoutBlocking) {
  EXPECT_EQ(accept_connection(listener_), kNoSocket);  // none waits yet
  const Socket socket = accept_one();
  poller_.add(socket, Interest::kRead);
  char buffer[16];
  EXPECT_EQ(receive(socket, buffer, sizeof buffer), kWouldBlock);

  ASSERT_EQ(::write(client_, "ping", 4), 4);
  ASSERT_TRUE(event_for(poller_, socket));
  ASSERT_EQ(receive(socket, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  poller_.modify(socket, Interest::kWrite);
  ASSERT_TRUE(event_for(poller_, socket));
  const std::string_view parts[] = {"HTTP/1.1 ", "", "200"};
  ASSERT_EQ(send_parts(socket, parts), 12);
  shut_down_sending(socket);
  std::string got;
  for (ssize_t n; (n = ::read(client_, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  EXPECT_EQ(got, "HTTP/1.1 200");  // and then the end of the stream

  ::close(client_);
  client_ = -1;
  poller_.modify(socket, Interest::kRead);
  ASSERT_TRUE(event_for(poller_, socket));
  EXPECT_EQ(receive(socket, buffer, sizeof buffer), 0);  // the peer closed its side
}

TEST_F(EventLoop, AResetIsReportedEvenWhenNothingIsAwaited) {
  const Socket socket = accept_one();
  poller_.add(socket, Interest::kNothing);
  EXPECT_EQ(event_for(poller_, socket), std::nullopt);  // nothing awaited, nothing reported

  linger reset{1, 0};  // closing with a zero linger time resets the connection
  ::setsockopt(client_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(client_);
  client_ = -1;
  const std::optional<PollEvent> event = event_for(poller_, socket);
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->hung_up);
  const std::string_view part = "late";
  EXPECT_EQ(send_parts(socket, {&part, 1}), kBroken);
  poller_.remove(socket);
}

TEST_F(EventLoop, WakeEndsAWaitFromAnotherThread) {
  std::thread waker([this] {
    std::this_thread::sleep_for(50ms);
    poller_.wake();
  });
  const auto began = std::chrono::steady_clock::now();
  bool woken = false;
  for (const PollEvent& event : poller_.wait(10s)) woken = woken || event.woken;
  waker.join();
  EXPECT_TRUE(woken);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  // The wake was used up: the next wait sees nothing.
  EXPECT_TRUE(poller_.wait(0ms).empty());
}

TEST_F(EventLoop, APortIsNeverShared) {
  try {
    listen_on("127.0.0.1", port_);
    FAIL() << "a second listener took the port";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Не удалось занять порт " + std::to_string(port_), 0), 0u)
        << e.what();
  }
  EXPECT_THROW(listen_on("not an address", 0), std::runtime_error);
}

}  // namespace
}  // namespace avans::platform
