// The few socket calls of the probe's test servers, over the system's sockets (Berkeley sockets
// on Linux, Winsock on Windows): a blocking listener on 127.0.0.1, waiting for input, plain
// reads and writes, and the two ways to end a connection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace avans::probe::testing {

// A socket of the system's (a file descriptor, or a Winsock SOCKET).
using TestSocket = std::intptr_t;
inline constexpr TestSocket kNoTestSocket = -1;

// Listens on 127.0.0.1 at a port the system picks, which `port` receives. Throws
// std::runtime_error when it cannot.
TestSocket listen_on_loopback(int& port);
// True when `socket` has input (or a connection to accept) within `timeout_ms`.
bool readable(TestSocket socket, int timeout_ms);
// The next connection on `listener`, or kNoTestSocket.
TestSocket accept_one(TestSocket listener);
// What recv and send return: the count moved, 0 at the end, below 0 on failure. Sending raises
// no signal on a connection the peer has closed.
long receive_some(TestSocket socket, char* into, std::size_t room);
long send_some(TestSocket socket, const char* bytes, std::size_t size);
// Ends the connection with a reset instead of an orderly end, and closes it.
void reset_and_close(TestSocket socket);
void close_test_socket(TestSocket socket);

}  // namespace avans::probe::testing
