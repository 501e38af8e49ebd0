/*
 * Connects to the system bus over a Unix socket and exchanges messages with it, each wait bounded
 * by a deadline the caller gives. Connect gets socket addresses from UnixSocketsOf, then sends the
 * EXTERNAL authentication and a Hello call; Call then sends one encoded call and reads until the
 * reply carrying its serial. Send and Receive loop over a nonblocking socket and poll through
 * WaitFor when it would block. m_buffer keeps received bytes across reads, so Line and Reply take
 * whole lines and whole messages from it. Any outcome but Answered in Connect, and Failed in Call,
 * closes the socket and empties the buffer.
 */
#include "platform/linux/SystemBus.h"

#include <sys/poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform::sys {
namespace {

using Clock = SystemBus::Clock;
using Outcome = SystemBus::Outcome;

constexpr std::string_view kStandardAddress = "unix:path=/var/run/dbus/system_bus_socket";
constexpr std::size_t kMaxLine = 512;  // an answer of the authentication

// Milliseconds left for poll, rounded up; 0 once the deadline has passed.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // The time is rounded up so that 0.3 ms left polls for 1 ms rather than 0, which poll takes as
  // no wait at all. It is capped at a minute, after which WaitFor simply polls again.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

// Waits until fd is ready for events; false when the deadline passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  // Each turn recomputes the time left, so an EINTR or a poll that times out never stretches the
  // total wait past deadline.
  for (;;) {
    const int ms = MillisecondsUntil(deadline);
    if (ms == 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, ms);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the read or write says what is wrong
  }
}

// Undoes the %XX escapes of a bus address value, e.g. "a%2fb" gives "a/b". A % without two hex
// digits after it makes the whole value invalid (nullopt).
std::optional<std::string> Unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const std::string hex(value.substr(i + 1, 2));
    char* end = nullptr;
    const long byte = std::strtol(hex.c_str(), &end, 16);
    if (end != hex.c_str() + 2) return std::nullopt;
    out.push_back(static_cast<char>(byte));
    i += 2;
  }
  return out;
}

// A socket connected to path without waiting; -1 with errno set when none.
int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a terminating NUL in sun_path. The address was zeroed, so the
  // copy below ends in one.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  // The socket is nonblocking, so connect never waits. A listener with a full backlog fails with
  // EAGAIN instead, which Connect takes as a timeout.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // An abstract name is as long as it is; a path ends with its NUL.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                             (path[0] == '\0' ? 0 : 1));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
  // errno is saved across close, which may overwrite it, so the caller reads the connect error.
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// Lowercase hex, two digits per byte: the uid "1000" becomes "31303030" for AUTH EXTERNAL.
std::string Hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
  }
  return out;
}

}  // namespace

// Example: "unix:path=/a,guid=g;tcp:host=h;unix:abstract=b" gives {"/a", "\0b"}. It skips entries
// of other transports, keys other than path and abstract, pairs without '=', and values that are
// empty or badly escaped.
std::vector<std::string> UnixSocketsOf(std::string_view address) {
  std::vector<std::string> sockets;
  while (!address.empty()) {
    const std::size_t end = address.find(';');
    std::string_view entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
    if (!entry.starts_with("unix:")) continue;
    entry.remove_prefix(5);
    while (!entry.empty()) {
      const std::size_t comma = entry.find(',');
      const std::string_view pair = entry.substr(0, comma);
      entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view key = pair.substr(0, equals);
      const std::optional<std::string> value = Unescaped(pair.substr(equals + 1));
      if (!value || value->empty()) continue;
      if (key == "path") sockets.push_back(*value);
      if (key == "abstract") sockets.push_back('\0' + *value);
    }
  }
  return sockets;
}

SystemBus::~SystemBus() {
  Close();
}

// Clearing the buffer keeps bytes of a dropped connection from being read as the start of the next
// one's answers; the serial counter runs on.
void SystemBus::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_buffer.clear();
}

Outcome SystemBus::Connect(Clock::time_point deadline) {
  // Being connected already counts as success, with nothing sent.
  if (m_fd >= 0) return Outcome::Answered;
  const char* given = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  for (const std::string& socket :
       UnixSocketsOf(given && *given ? std::string_view(given) : kStandardAddress)) {
    m_fd = ConnectTo(socket);
    if (m_fd >= 0) break;
    // A bus so busy it takes no one in is a bus that does not answer.
    if (errno == EAGAIN || errno == EINPROGRESS) return Outcome::TimedOut;
  }
  if (m_fd < 0) return Outcome::NoBus;

  // The bus knows who we are from the socket; we name the same user.
  const std::string uid = std::to_string(::geteuid());
  // The leading NUL byte opens the authentication, and the effective uid goes in hex.
  Outcome outcome = Send(std::string(1, '\0') + "AUTH EXTERNAL " + Hex(uid) + "\r\n", deadline);
  std::string line;
  if (outcome == Outcome::Answered) outcome = Line(&line, deadline);
  // Any answer but an OK line is a refusal.
  if (outcome == Outcome::Answered && !line.starts_with("OK ")) outcome = Outcome::NoBus;
  if (outcome == Outcome::Answered) {
    const dbus::Call hello{.destination = "org.freedesktop.DBus",
                           .path = "/org/freedesktop/DBus",
                           .interface = "org.freedesktop.DBus",
                           .member = "Hello",
                           .serial = ++m_serial};
    // BEGIN ends the authentication and goes out in the same write as Hello. Connect counts as
    // done only when Hello gets a method return; an error reply makes it NoBus.
    outcome = Send("BEGIN\r\n" + dbus::EncodeCall(hello), deadline);
    dbus::Message reply;
    if (outcome == Outcome::Answered) outcome = Reply(hello.serial, deadline, &reply);
    if (outcome == Outcome::Answered && reply.type != dbus::MessageType::Return) {
      outcome = Outcome::NoBus;
    }
  }
  if (outcome != Outcome::Answered) Close();
  return outcome;
}

Outcome SystemBus::Call(dbus::Call call, Clock::time_point deadline, dbus::Message* reply) {
  if (m_fd < 0) return Outcome::Failed;
  // Reply matches the reply by the serial set here.
  call.serial = ++m_serial;
  Outcome outcome = Send(dbus::EncodeCall(call), deadline);
  if (outcome == Outcome::Answered) outcome = Reply(call.serial, deadline, reply);
  // A reply that comes after its time would be read as the next one's
  // only by serial; a broken stream is not read on at all.
  if (outcome == Outcome::Failed) Close();
  return outcome;
}

Outcome SystemBus::Send(std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that closed into an EPIPE failure rather than a SIGPIPE that would
    // end the process. A partial send is continued from where it stopped.
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(m_fd, POLLOUT, deadline)) return Outcome::TimedOut;
    } else {
      return Outcome::Failed;
    }
  }
  return Outcome::Answered;
}

Outcome SystemBus::Receive(std::size_t count, Clock::time_point deadline) {
  char chunk[16384];
  // Reads until m_buffer holds at least count bytes. One recv may bring more, which stays buffered
  // for the next line or message.
  while (m_buffer.size() < count) {
    const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      m_buffer.append(chunk, static_cast<std::size_t>(got));
    } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(m_fd, POLLIN, deadline)) return Outcome::TimedOut;
    } else {
      return Outcome::Failed;  // closed, or broken
    }
  }
  return Outcome::Answered;
}

Outcome SystemBus::Line(std::string* line, Clock::time_point deadline) {
  std::size_t end;
  while ((end = m_buffer.find("\r\n")) == std::string::npos) {
    // If kMaxLine bytes of authentication answer come with no line end, the stream counts as
    // broken.
    if (m_buffer.size() > kMaxLine) return Outcome::Failed;
    // Asking for one byte more than is held makes each turn wait for new data before the search is
    // repeated.
    const Outcome outcome = Receive(m_buffer.size() + 1, deadline);
    if (outcome != Outcome::Answered) return outcome;
  }
  line->assign(m_buffer, 0, end);
  // The line end is dropped; any bytes after it stay buffered.
  m_buffer.erase(0, end + 2);
  return Outcome::Answered;
}

Outcome SystemBus::Reply(std::uint32_t serial, Clock::time_point deadline, dbus::Message* reply) {
  for (;;) {
    // The first 16 bytes are enough for MessageLength to read the whole message's length. A 0 from
    // it means the stream holds no message.
    Outcome outcome = Receive(16, deadline);
    if (outcome != Outcome::Answered) return outcome;
    const std::size_t length = dbus::MessageLength(m_buffer);
    if (length == 0) return Outcome::Failed;
    outcome = Receive(length, deadline);
    if (outcome != Outcome::Answered) return outcome;
    std::optional<dbus::Message> message =
        dbus::DecodeMessage(std::string_view(m_buffer).substr(0, length));
    // The message leaves the buffer whether or not it decodes.
    m_buffer.erase(0, length);
    if (!message) return Outcome::Failed;
    // Signals and replies to other serials, such as one that came after its call timed out, are
    // dropped, and the loop reads on.
    if (message->replySerial == serial &&
        (message->type == dbus::MessageType::Return || message->type == dbus::MessageType::Error)) {
      *reply = std::move(*message);
      return Outcome::Answered;
    }
  }
}

}  // namespace platform::sys
