/*
 * Keeps one signed-in session with the service alive on a thread of its own. Attempt connects,
 * signs in and hands the link to RunLink, which sends pings and acts on incoming messages; when
 * the link is lost it resumes the session on a new socket. Other threads only raise flags:
 * m_interrupt ends waits within a slice, and the flag set with it tells Run what to report. With a
 * repository, a SharedRelay is attached while RunLink runs, and the session's lines on that link
 * then go through it.
 */
#include "sign_in_session.h"

#include <utility>

#include "exchange.h"
#include "net/node.h"
#include "net_log.h"
#include "node_version.h"
#include "text_fields.h"

namespace net {

namespace {

constexpr uint32 kResumeAttempts = 3;
constexpr uint32 kLeaveTimeout = 2000;
constexpr char kPeerGreeting[] = "TOVEMO-NODE 1\n";

}  // namespace

SignInSession::SignInSession(SessionSettings settings, SessionReporter& reporter)
    : m_settings(std::move(settings)), m_reporter(reporter) {
  if (m_settings.repository) {
    m_relay.reset(new SharedRelay(m_settings.repository.Get(), m_settings.user, m_settings.unlocks));
  }
  // Started last, since Run uses the settings and the relay at once.
  m_thread.reset(new FrameworkThread([this] { Run(); }));
}

SignInSession::~SignInSession() {
  Stop();
  m_thread->Join();
  // After the join, because the thread reads the password when it signs in.
  Wipe(m_settings.password);
}

void SignInSession::Cancel() {
  // The reason is set before the interrupt, so that a thread woken by the interrupt finds it.
  // SignOut and Stop keep the same order.
  m_cancel = true;
  m_interrupt = true;
}

void SignInSession::SignOut() {
  m_signOut = true;
  m_interrupt = true;
}

void SignInSession::Stop() {
  m_stop = true;
  m_interrupt = true;
}

void SignInSession::Run() {
  int32 code = Attempt();
  m_peer.Close();
  // The owner is going away, so nothing is reported.
  if (m_stop) return;
  // The user's wish replaces whatever code the interrupted step returned: a connection cut short
  // by signing out counts as success, not as a missing connection. Signing out wins over
  // cancelling.
  if (m_signOut) {
    code = kSignInSuccess;
  } else if (m_cancel) {
    code = kSignInCancel;
  }
  NET_LOG(NET_LOG_DEBUG, "net: offline (%d)", static_cast<int>(code));
  m_reporter.ReportOffline(code);
}

int32 SignInSession::Attempt() {
  m_peer = Listen(m_settings.localAddress, m_settings.localPort);
  // The session goes on without a port of its own; the service is then told port 0.
  uint16 peerPort = m_peer.Valid() ? BoundPort(m_peer.Get()) : 0;
  if (!m_peer.Valid()) NET_LOG(NET_LOG_WARNING, "net: the node's own port %u cannot be opened", m_settings.localPort);
  std::string port = std::to_string(peerPort);

  Socket link = Connect(m_settings.remoteAddress, m_settings.remotePort, kConnectTimeout, m_interrupt);
  if (!link.Valid()) return kSignInNoConnection;
  std::string request = EncodeLine("SIGNIN", {{"version", kNodeVersion},
                                              {"user", m_settings.user},
                                              {"password", m_settings.password},
                                              {"port", port}});
  Wait sent = SendAll(link.Get(), request, kAnswerTimeout, m_interrupt);
  // The encoded line holds the password, so it is wiped once it has been sent, whatever the
  // result.
  Wipe(request);
  if (sent != Wait::kDone) return kSignInNoConnection;
  NET_LOG(NET_LOG_DEBUG, "net: signing in as %s", m_settings.user.c_str());

  // The same reader goes on into RunLink, because it may already hold lines that arrived together
  // with the reply.
  LineReader reader(kMaxLine);
  Message reply;
  int32 endCode = kSignInError;
  Wait answered = Await(link, reader, kAnswerTimeout, m_interrupt, reply);
  if (answered == Wait::kTooLong) return Garbled();
  if (answered != Wait::kDone) return kSignInNoConnection;
  if (!Online(reply, endCode)) return endCode;

  for (;;) {
    if (m_relay) m_relay->Attach(link.Get());
    LinkEnd end = RunLink(link, reader, endCode);
    // Must come before link is given another socket, so that no worker writes to the old one. It
    // also clears the broken mark, which would otherwise make Await fail at once on the new link.
    if (m_relay) m_relay->Detach();
    if (end == LinkEnd::kEnded) return endCode;
    NET_LOG(NET_LOG_DEBUG, "net: the link is lost");
    m_reporter.ReportOnline(kLinkLost);
    bool resumed = false;
    for (uint32 attempt = 1; attempt <= kResumeAttempts && !resumed; ++attempt) {
      // The pauses grow: 1, 2 and 3 seconds before the three attempts.
      if (!Pause(1000 * attempt)) return kSignInCancel;
      link = Connect(m_settings.remoteAddress, m_settings.remotePort, kConnectTimeout, m_interrupt);
      if (!link.Valid()) continue;
      // A fresh reader, or leftover bytes of the old link would be taken for the start of the new
      // reply.
      reader = LineReader(kMaxLine);
      request = EncodeLine("RESUME", {{"version", kNodeVersion}, {"session", m_session}, {"port", port}});
      if (SendAll(link.Get(), request, kAnswerTimeout, m_interrupt) != Wait::kDone) continue;
      Wait resumeAnswer = Await(link, reader, kAnswerTimeout, m_interrupt, reply);
      if (resumeAnswer == Wait::kTooLong) return Garbled();
      if (resumeAnswer != Wait::kDone) continue;
      if (!Online(reply, endCode)) return endCode;
      resumed = true;
    }
    // Run turns this into success when the interrupt came from signing out.
    if (m_interrupt) return kSignInCancel;
    if (!resumed) return kSignInNoConnection;
  }
}

int32 SignInSession::Garbled() {
  NET_LOG(NET_LOG_WARNING, "net: the service sent a malformed line or more than %u bytes without a line end; "
          "the session ends", static_cast<unsigned>(kMaxLine));
  return kSignInError;
}

bool SignInSession::Online(const Message& reply, int32& endCode) {
  int64 number = 0;
  if (reply.verb == "OFFLINE") {
    endCode = FieldNumber(reply, "code", 0, 99, number) ? KnownSignInCode(number) : kSignInError;
    return false;
  }
  const std::string* session = reply.Find("session");
  int64 level = 0;
  if (reply.verb != "ONLINE" || !FieldNumber(reply, "level", kLinkLow, kLinkHigh, level) || !session ||
      session->empty() || session->size() > 64) {
    endCode = kSignInError;
    return false;
  }
  // Taken from a resume reply too, so the next RESUME uses the latest session name and RunLink the
  // latest ping period.
  m_session = *session;
  // A period that is missing or outside 100 ms to one hour falls back to 30 seconds.
  m_pingMs = FieldNumber(reply, "ping", 100, 3600000, number) ? static_cast<uint32>(number) : 30000;
  NET_LOG(NET_LOG_DEBUG, "net: online (level %d)", static_cast<int>(level));
  m_reporter.ReportOnline(static_cast<int32>(level));
  return true;
}

Wait SignInSession::Await(Socket& link, LineReader& reader, uint32 timeoutMs, const std::atomic<bool>& stop,
                          Message& message) {
  DWORD started = GetTickCount();
  std::string line;
  for (;;) {
    // Buffered lines come first: one read can bring several, and select would not report those
    // that have already left the socket.
    if (reader.TakeBuffered(line)) return DecodeLine(line, message) ? Wait::kDone : Wait::kTooLong;
    if (stop) return Wait::kStopped;
    if (m_relay && m_relay->Broken()) return Wait::kFailed;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 gives
    // 512 ms.
    DWORD spent = GetTickCount() - started;
    if (spent >= timeoutMs) return Wait::kTimeout;
    // Built anew on each turn, because select overwrites the set with the sockets that are ready.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(link.Get(), &readable);
    if (m_peer.Valid()) FD_SET(m_peer.Get(), &readable);
    // Waits in short slices so that the stop flag and a broken relay are noticed soon, and the
    // last slice does not overrun the timeout.
    uint32 slice = timeoutMs - spent < kStopSlice ? timeoutMs - spent : kStopSlice;
    timeval tv = {0, static_cast<long>(slice * 1000)};
    int ready = select(0, &readable, nullptr, nullptr, &tv);
    if (ready < 0) return Wait::kFailed;
    if (ready == 0) continue;
    if (m_peer.Valid() && FD_ISSET(m_peer.Get(), &readable)) {
      Socket visitor(accept(m_peer.Get(), nullptr, nullptr));
      if (visitor.Valid()) send(visitor.Get(), kPeerGreeting, sizeof(kPeerGreeting) - 1, 0);
    }
    if (FD_ISSET(link.Get(), &readable)) {
      bool open = reader.Pump(link.Get());
      // Looked at before the closed state, so a last line that arrives just before the service
      // closes the link is still delivered.
      if (reader.TakeBuffered(line)) {
        if (line.size() + 1 > kMaxLine || !DecodeLine(line, message)) return Wait::kTooLong;
        return Wait::kDone;
      }
      if (reader.TooLong()) return Wait::kTooLong;
      if (!open) return Wait::kClosed;
    }
  }
}

// One ping is outstanding at a time, and the loop works out how long Await may wait for the next
// event. A period of 100 ms gives a pong timeout of 2000 ms, one of 30000 gives 60000.
SignInSession::LinkEnd SignInSession::RunLink(Socket& link, LineReader& reader, int32& endCode) {
  // A pong must come within two ping periods (at least two seconds).
  const uint32 pongTimeout = m_pingMs * 2 < 2000 ? 2000 : m_pingMs * 2;
  DWORD lastPing = GetTickCount();
  DWORD pingWanted = lastPing;  // for the round trip in the log, waiting to be written included
  bool awaitingPong = false;
  for (;;) {
    if (m_interrupt) {
      Leave(link, reader);
      endCode = kSignInSuccess;
      return LinkEnd::kEnded;
    }
    DWORD now = GetTickCount();
    uint32 dueIn;
    if (awaitingPong) {
      if (now - lastPing >= pongTimeout) return LinkEnd::kLost;
      dueIn = pongTimeout - (now - lastPing);
    } else {
      if (now - lastPing >= m_pingMs) {
        pingWanted = GetTickCount();
        if (SendOwn(link, EncodeLine("PING")) != Wait::kDone) {
          // An interrupted send is not a lost link; the next turn signs out properly.
          if (m_interrupt) continue;
          return LinkEnd::kLost;
        }
        // Counted from the moment the ping was written, so time spent waiting behind an answer
        // does not shorten the wait for the pong.
        lastPing = GetTickCount();
        awaitingPong = true;
        continue;
      }
      dueIn = m_pingMs - (now - lastPing);
    }
    Message message;
    Wait got = Await(link, reader, dueIn, m_interrupt, message);
    // Neither is an error: the next turn sends the ping, finds the pong overdue or leaves.
    if (got == Wait::kTimeout || got == Wait::kStopped) continue;
    if (got == Wait::kTooLong) {
      endCode = Garbled();
      return LinkEnd::kEnded;
    }
    if (got != Wait::kDone) return LinkEnd::kLost;
    int64 code = 0;
    if (message.verb == "PONG") {
      // lastPing stays as it is, so the next ping is due one period after the last ping: with
      // 30000 ms and a pong after 200, 29800 remain.
      awaitingPong = false;
      NET_LOG(NET_LOG_DEBUG, "net: pong after %u ms", static_cast<unsigned>(GetTickCount() - pingWanted));
    } else if (message.verb == "ASK" && m_relay) {
      m_relay->Take(message, m_interrupt);
    } else if (message.verb == "KICK") {
      endCode = FieldNumber(message, "code", 0, 99, code) ? KnownSignInCode(code) : kSignInError;
      NET_LOG(NET_LOG_DEBUG, "net: the service ended the session (%d)", static_cast<int>(endCode));
      return LinkEnd::kEnded;
    } else {
      // An ASK also ends here when there is no relay to answer it.
      endCode = kSignInError;
      return LinkEnd::kEnded;
    }
  }
}

Wait SignInSession::SendOwn(Socket& link, const std::string& line) {
  if (m_relay) return m_relay->Send(link.Get(), line, kAnswerTimeout, m_interrupt);
  return SendAll(link.Get(), line, kAnswerTimeout, m_interrupt);
}

void SignInSession::Leave(Socket& link, LineReader& reader) {
  // Nothing of the personal page is written after this; after a partial
  // write nothing at all.
  if (m_relay && !m_relay->Detach()) return;
  // Not interrupted by the flag that brought us here; bounded on its own.
  const std::atomic<bool> never{false};
  // The limit applies to the send and to the wait separately, so leaving takes up to about 4
  // seconds, or 1 second when the object is being destroyed.
  const uint32 timeout = m_stop ? kLeaveTimeout / 4 : kLeaveTimeout;
  if (SendAll(link.Get(), EncodeLine("SIGNOUT"), timeout, never) != Wait::kDone) return;
  Message message;
  if (Await(link, reader, timeout, never, message) == Wait::kDone && message.verb == "BYE") {
    NET_LOG(NET_LOG_DEBUG, "net: signed out");
  }
}

bool SignInSession::Pause(uint32 milliseconds) {
  DWORD started = GetTickCount();
  // Sleeps in slices so that an interrupt ends the pause early; false then tells Attempt to give
  // up resuming.
  while (GetTickCount() - started < milliseconds) {
    if (m_interrupt) return false;
    Sleep(kStopSlice);
  }
  return !m_interrupt;
}

}  // namespace net
