/*
 * Runs the event loop's sockets and poller against real loopback connections made by a separate
 * blocking client. The fixture listens on a free port and watches it with a poller; accept_one()
 * connects a client and returns the server's end, which each test then registers with the interest
 * it needs. The tests cover an exchange up to the peer's close, a reset, a wake from another
 * thread and a port already taken.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/event_loop_test_client.h"

namespace avans::platform {
namespace {

using namespace std::chrono_literals;

// The events of waits until one for `socket` comes, or a second has passed.
std::optional<PollEvent> event_for(Poller& poller, Socket socket) {
  // Waiting in 50 ms slices lets events for other sockets pass without ending the search, while
  // the deadline keeps a failing test from hanging.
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
    // The client goes first and its own destructor closes it; served_ is still kNoSocket in tests
    // that accept nothing.
    client_.reset();
    if (served_ != kNoSocket) close_socket(served_);
    close_socket(listener_);
  }

  // The listener's side of a new connection, once the poller tells it is there.
  Socket accept_one() {
    // The kernel completes the connection from the listener's backlog, so this blocking connect
    // returns before accept_connection() is called on the same thread.
    client_ = std::make_unique<TestClient>(port_);
    EXPECT_TRUE(event_for(poller_, listener_));
    served_ = accept_connection(listener_);
    EXPECT_NE(served_, kNoSocket);
    return served_;
  }

  // Members are initialized in declaration order, and port_ is read from listener_, so the
  // listener must stay above it.
  Socket listener_ = listen_on("127.0.0.1", 0);
  int port_ = bound_port(listener_);
  Poller poller_;
  std::unique_ptr<TestClient> client_;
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

  ASSERT_TRUE(client_->send("ping"));
  ASSERT_TRUE(event_for(poller_, socket));
  ASSERT_EQ(receive(socket, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  poller_.modify(socket, Interest::kWrite);
  ASSERT_TRUE(event_for(poller_, socket));
  const std::string_view parts[] = {"HTTP/1.1 ", "", "200"};
  // The count is 9 + 0 + 3 = 12; the empty part in the middle adds nothing and does no harm.
  ASSERT_EQ(send_parts(socket, parts), 12);
  shut_down_sending(socket);
  EXPECT_EQ(client_->read_to_end(), "HTTP/1.1 200");  // and then the end of the stream

  client_->close();
  // Back to kRead, because under kWrite the event could mean only that there is room to send, not
  // that the client closed.
  poller_.modify(socket, Interest::kRead);
  ASSERT_TRUE(event_for(poller_, socket));
  EXPECT_EQ(receive(socket, buffer, sizeof buffer), 0);  // the peer closed its side
}

TEST_F(EventLoop, AResetIsReportedEvenWhenNothingIsAwaited) {
  const Socket socket = accept_one();
  poller_.add(socket, Interest::kNothing);
  // This takes the full second, as it has to show that no event comes for an idle connection.
  EXPECT_EQ(event_for(poller_, socket), std::nullopt);  // nothing awaited, nothing reported

  client_->close(/*reset=*/true);
  const std::optional<PollEvent> event = event_for(poller_, socket);
  ASSERT_TRUE(event);
  EXPECT_TRUE(event->hung_up);
  const std::string_view part = "late";
  EXPECT_EQ(send_parts(socket, {&part, 1}), kBroken);
  poller_.remove(socket);
}

TEST_F(EventLoop, WakeEndsAWaitFromAnotherThread) {
  // The pause lets the main thread enter its wait first; should the wake come earlier, it is kept
  // and the wait still ends.
  std::thread waker([this] {
    std::this_thread::sleep_for(50ms);
    poller_.wake();
  });
  const auto began = std::chrono::steady_clock::now();
  bool woken = false;
  for (const PollEvent& event : poller_.wait(10s)) woken = woken || event.woken;
  waker.join();
  EXPECT_TRUE(woken);
  // Five seconds is well short of the 10 s timeout, so passing shows that the wake ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  // The wake was used up: the next wait sees nothing.
  EXPECT_TRUE(poller_.wait(0ms).empty());
}

TEST_F(EventLoop, APortIsNeverShared) {
  try {
    listen_on("127.0.0.1", port_);
    FAIL() << "a second listener took the port";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // system's error text free.
    EXPECT_EQ(std::string(e.what()).rfind("Не удалось занять порт " + std::to_string(port_), 0), 0u)
        << e.what();
  }
  EXPECT_THROW(listen_on("not an address", 0), std::runtime_error);
}

}  // namespace
}  // namespace avans::platform
