// Test support for the event loop's tests: a plain blocking client of the test's own, made with
// the system's calls rather than the seam's, connected to 127.0.0.1.
#pragma once

#include <string>
#include <string_view>

namespace avans::platform {

class TestClient {
 public:
  // Connected to 127.0.0.1:`port`; throws std::runtime_error when it cannot connect.
  explicit TestClient(int port);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // Sends all of `bytes`; false when the system refused.
  bool send(std::string_view bytes);
  // What arrives until the other side ends its sending.
  std::string read_to_end();
  // Closes the connection, in order or (`reset`) by resetting it.
  void close(bool reset = false);

 private:
  int socket_ = -1;
};

}  // namespace avans::platform
