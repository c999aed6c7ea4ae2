"""The node server: sign-up, account check, password change and signed-in
sessions over the line protocol (see line_protocol)."""

import ipaddress
import logging
import socket
import socketserver
import threading
import time

from . import fields, limits, line_protocol
from .accounts import Busy
from .line_protocol import ProtocolError

log = logging.getLogger("tovemo.node")

# Operation status codes (the program's operation status enum).
OP_SUCCESS, OP_BAD_VERSION, OP_BAD_PARAM, OP_BAD_USER, OP_BAD_PASSWORD, OP_TOO_MANY, OP_ERROR = 0, 2, 3, 4, 5, 6, 99
# Sign-in status codes (the program's sign-in status enum).
SIGNIN_BAD_VERSION, SIGNIN_BAD_USER, SIGNIN_BAD_SESSION, SIGNIN_TOO_MANY, SIGNIN_ERROR = 3, 4, 5, 7, 99
LEVEL_LOW, LEVEL_HIGH = 1, 2

_PROBE_TIMEOUT = 1.0
_RECEIVE_BYTES = 4096


class Controls:
    """What the test controls can change while the server runs."""

    def __init__(self, min_version="0", level=None, stall_ms=0, enabled=False):
        self._lock = threading.Lock()
        self.min_version = fields.parse_version(min_version) or (0,)
        self.level = level
        self.stall_ms = stall_ms
        self.enabled = enabled

    def update(self, **changes):
        with self._lock:
            for name, value in changes.items():
                setattr(self, name, value)


class NodeServer(limits.BoundedServerMixIn, socketserver.ThreadingTCPServer):
    """`attempts` limits the requests that cost a password hash; the first
    line of a connection must arrive within request_timeout seconds."""

    daemon_threads = True
    allow_reuse_address = True
    busy_answer = line_protocol.encode("ERROR")
    log = log

    def __init__(self, address, accounts, sessions, controls, ping_interval, attempts=None,
                 max_connections=limits.MAX_CONNECTIONS, request_timeout=limits.REQUEST_TIMEOUT,
                 connections_per_address=limits.CONNECTIONS_PER_ADDRESS):
        self.accounts = accounts
        self.sessions = sessions
        self.controls = controls
        self.ping_interval = ping_interval
        self.attempts = attempts or limits.AttemptLimits()
        self.stop_requested = threading.Event()
        self.bound(max_connections, request_timeout, connections_per_address)
        super().__init__(address, _Handler)


class _Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.buffer = b""

    def handle(self):
        verb = "a request"
        try:
            line = self._read_line(self.server.request_timeout)
            if line is None:
                return
            verb, request = line_protocol.decode(line)
            log.info("%s from %s", verb, self.client_address[0])
            stall = self.server.controls.stall_ms
            if stall and verb != "CONTROL":
                time.sleep(stall / 1000.0)
            handler = {"SIGNUP": self._sign_up, "CHECK": self._check, "PASSWORD": self._password,
                       "SIGNIN": self._sign_in, "RESUME": self._resume, "CONTROL": self._control}.get(verb)
            if handler is None:
                raise ProtocolError("unknown verb")
            handler(request)
        except ProtocolError as error:
            log.info("refused a request from %s: %s", self.client_address[0], error)
            self._send("ERROR")
        except Busy:
            log.info("%s from %s: too many password hashes are waiting", verb, self.client_address[0])
            if verb == "SIGNIN":
                self._send("OFFLINE", {"code": SIGNIN_ERROR})
            else:
                self._send("STATUS", {"code": OP_ERROR})
        except OSError:
            pass
        except Exception as error:
            # A fault of ours: the client still gets an answer.
            log.warning("%s from %s failed: %s", verb, self.client_address[0], type(error).__name__)
            self._send("ERROR")

    # -- lines

    def _read_line(self, seconds):
        """One line with its "\\n", whole within `seconds`; None at the end
        of the stream. A line longer than the protocol allows, or one cut
        off, is an error; running out of time raises socket.timeout."""
        deadline = time.monotonic() + seconds
        while b"\n" not in self.buffer:
            if len(self.buffer) >= line_protocol.MAX_LINE:
                raise ProtocolError("line too long")
            left = deadline - time.monotonic()
            if left <= 0:
                raise socket.timeout("no whole line in time")
            self.request.settimeout(left)
            chunk = self.request.recv(_RECEIVE_BYTES)
            if not chunk:
                if self.buffer:
                    raise ProtocolError("line cut off")
                return None
            self.buffer += chunk
        end = self.buffer.index(b"\n") + 1
        if end > line_protocol.MAX_LINE:
            raise ProtocolError("line too long")
        line, self.buffer = self.buffer[:end], self.buffer[end:]
        return line

    def read(self, size):
        """The `size` bytes that follow the lines read so far (fewer only at
        the end of the stream), whole within the request timeout: the body of
        an ANSWER."""
        deadline = time.monotonic() + self.server.request_timeout
        data = bytearray(self.buffer[:size])
        self.buffer = self.buffer[len(data):]
        while len(data) < size:
            left = deadline - time.monotonic()
            if left <= 0:
                raise socket.timeout("no whole answer in time")
            self.request.settimeout(left)
            chunk = self.request.recv(min(size - len(data), 1 << 16))
            if not chunk:
                break
            data += chunk
        return bytes(data)

    def _send(self, verb, values=None):
        try:
            self.request.sendall(line_protocol.encode(verb, values))
        except OSError:
            pass

    def _version_ok(self, request):
        version = fields.parse_version(request.get("version", ""))
        return version is not None and version >= self.server.controls.min_version

    def _admitted(self, user):
        """Whether an attempt that costs a password hash may go ahead."""
        if self.server.attempts.admit(self.client_address[0], fields.user_key(user)):
            return True
        log.info("too many attempts from %s or for the user name", self.client_address[0])
        return False

    # -- one-shot operations

    def _sign_up(self, request):
        if not self._version_ok(request):
            return self._send("STATUS", {"code": OP_BAD_VERSION})
        if fields.signup_problem(request) is not None:
            return self._send("STATUS", {"code": OP_BAD_PARAM})
        if not self._admitted(request["user"]):
            return self._send("STATUS", {"code": OP_TOO_MANY})
        created = self.server.accounts.create(request)
        self._send("STATUS", {"code": OP_SUCCESS if created else OP_BAD_USER})

    def _check(self, request):
        if not self._version_ok(request):
            return self._send("STATUS", {"code": OP_BAD_VERSION})
        user = request.get("user", "")
        if not fields.valid_user(user):
            return self._send("STATUS", {"code": OP_BAD_PARAM})
        self._send("STATUS", {"code": OP_BAD_USER if self.server.accounts.exists(user) else OP_SUCCESS})

    def _password(self, request):
        if not self._version_ok(request):
            return self._send("STATUS", {"code": OP_BAD_VERSION})
        user, old, new = request.get("user", ""), request.get("old", ""), request.get("new", "")
        if not (fields.valid_user(user) and fields.valid_password(old) and fields.valid_password(new)):
            return self._send("STATUS", {"code": OP_BAD_PARAM})
        if not self._admitted(user):
            return self._send("STATUS", {"code": OP_TOO_MANY})
        outcome = self.server.accounts.change_password(user, old, new)
        code = {"ok": OP_SUCCESS, "nouser": OP_BAD_USER, "badpassword": OP_BAD_PASSWORD}[outcome]
        self._send("STATUS", {"code": code})

    # -- sessions

    def _sign_in(self, request):
        if not self._version_ok(request):
            return self._send("OFFLINE", {"code": SIGNIN_BAD_VERSION})
        user, password = request.get("user", ""), request.get("password", "")
        accounts = self.server.accounts
        if not (fields.valid_user(user) and fields.valid_password(password)):
            return self._send("OFFLINE", {"code": SIGNIN_BAD_USER})
        if not self._admitted(user):
            return self._send("OFFLINE", {"code": SIGNIN_TOO_MANY})
        if not accounts.verify(user, password):
            return self._send("OFFLINE", {"code": SIGNIN_BAD_USER})
        self.server.attempts.succeeded(self.client_address[0], fields.user_key(user))
        level = self._level(request)
        session = self.server.sessions.start(fields.user_key(user), accounts.display_name(user), level,
                                             self.request)
        log.info("%s signed in (level %d)", session.user, level)
        self._run_session(session)

    def _resume(self, request):
        if not self._version_ok(request):
            return self._send("OFFLINE", {"code": SIGNIN_BAD_VERSION})
        session = self.server.sessions.resume(request.get("session", ""), self.request)
        if session is None:
            return self._send("OFFLINE", {"code": SIGNIN_BAD_SESSION})
        session.level = self._level(request)
        log.info("%s resumed (level %d)", session.user, session.level)
        self._run_session(session)

    def _level(self, request):
        forced = self.server.controls.level
        if forced:
            return forced
        port = fields.parse_number(request.get("port", ""), 1, 65535)
        return LEVEL_HIGH if port is not None and self._probe(port) else LEVEL_LOW

    def _probe(self, port):
        """Whether the node answers on its own port: reachable nodes link high."""
        try:
            with socket.create_connection((self.client_address[0], port), timeout=_PROBE_TIMEOUT) as probe:
                probe.settimeout(_PROBE_TIMEOUT)
                return probe.recv(64).startswith(b"TOVEMO-NODE")
        except OSError:
            return False

    def _run_session(self, session):
        session.send(line_protocol.encode("ONLINE", {"level": session.level, "session": session.id,
                                                     "ping": int(self.server.ping_interval * 1000)}))
        try:
            self._serve_link(session)
        finally:
            session.relay.link_ended("signedout" if session.ended else "lost", self.request)

    def _serve_link(self, session):
        sessions = self.server.sessions
        try:
            while True:
                # A link that stays silent for three ping periods is lost.
                line = self._read_line(self.server.ping_interval * 3.0)
                if line is None:
                    break
                verb, values = line_protocol.decode(line)
                if verb == "PING":
                    session.send(line_protocol.encode("PONG"))
                elif verb == "ANSWER":
                    session.relay.deliver(values, self)
                elif verb == "SIGNOUT":
                    sessions.end(session)
                    session.send(line_protocol.encode("BYE"))
                    log.info("%s signed out", session.user)
                    return
                else:
                    raise ProtocolError("unexpected in a session")
        except (OSError, ProtocolError):
            pass
        finally:
            if session.kick_code is None and not session.ended:
                log.info("%s lost the link", session.user)
            sessions.link_lost(session, self.request)

    # -- test controls

    def _control(self, request):
        controls = self.server.controls
        if not controls.enabled or not ipaddress.ip_address(self.client_address[0]).is_loopback:
            raise ProtocolError("controls are off")
        action = request.get("action", "")
        user = fields.user_key(request.get("user", ""))
        count = 1
        if action == "kick":
            count = self.server.sessions.kick(user, _number(request, "code", SIGNIN_BAD_SESSION, 0, 99))
        elif action == "drop":
            count = self.server.sessions.drop(user)
        elif action == "stall":
            controls.update(stall_ms=_number(request, "ms", 0, 0, 600000))
        elif action == "minversion":
            version = fields.parse_version(request.get("version", ""))
            if version is None:
                raise ProtocolError("bad version")
            controls.update(min_version=version)
        elif action == "level":
            controls.update(level=_number(request, "level", 0, 0, LEVEL_HIGH) or None)
        elif action == "online":
            count = 1 if self.server.sessions.online(user) else 0
        elif action == "stop":
            self.server.stop_requested.set()
        else:
            raise ProtocolError("unknown control")
        self._send("DONE", {"count": count})


def _number(request, name, default, low, high):
    if name not in request:
        return default
    value = fields.parse_number(request[name], low, high)
    if value is None:
        raise ProtocolError("bad number")
    return value
