"""Requests for the personal page sent to a signed-in node on its session's
link, and their answers (see the node's shared_view.md for the messages).

A request is an ASK line with an id; the node answers it with an ANSWER line
and a body of the length that line gives. At most MAX_IN_FLIGHT requests are
in flight per node; more wait their turn in arrival order, up to SLOT_WAIT
seconds. An answer must come within ANSWER_TIMEOUT seconds. When the link
ends every request still waiting ends at once."""

import collections
import threading

from . import line_protocol
from .line_protocol import ProtocolError

MAX_IN_FLIGHT = 8
SLOT_WAIT = 10.0
ANSWER_TIMEOUT = 10.0
MAX_BODY = 4 * 1024 * 1024
_MAX_ID = 2 ** 31 - 1


class RelayError(Exception):
    """Why a request got no answer: "offline", "signedout", "lost", "timeout"
    or "busy"."""

    def __init__(self, reason):
        super().__init__(reason)
        self.reason = reason


class _Waiting:
    def __init__(self, connection):
        self.connection = connection  # the link the request went out on
        self.done = threading.Event()
        self.status = None
        self.body = b""
        self.failure = None


class _Slots:
    """MAX_IN_FLIGHT places taken in the order they were asked for, so that
    no request waits behind later ones."""

    def __init__(self, count):
        self._lock = threading.Lock()
        self._free = count
        self._queue = collections.deque()

    def take(self, timeout):
        with self._lock:
            if self._free and not self._queue:
                self._free -= 1
                return True
            turn = threading.Event()
            self._queue.append(turn)
        if turn.wait(timeout):
            return True
        with self._lock:
            if turn.is_set():  # given just as the wait ended
                return True
            self._queue.remove(turn)
            return False

    def give(self):
        with self._lock:
            if self._queue:
                self._queue.popleft().set()
            else:
                self._free += 1


class Relay:
    def __init__(self, session):
        self._session = session
        self._lock = threading.Lock()
        self._slots = _Slots(MAX_IN_FLIGHT)
        self._waiting = {}
        self._last_id = 0

    def ask(self, what, fields=None):
        """(status, body) of the node's answer; RelayError when none comes."""
        if not self._slots.take(SLOT_WAIT):
            raise RelayError("busy")
        try:
            waiting = _Waiting(self._session.connection)
            with self._lock:
                self._last_id = self._last_id % _MAX_ID + 1
                request_id = self._last_id
                self._waiting[request_id] = waiting
            try:
                values = {"id": request_id, "what": what}
                values.update(fields or {})
                if not self._session.send(line_protocol.encode("ASK", values)):
                    raise RelayError("signedout" if self._session.ended else "offline")
                if not waiting.done.wait(ANSWER_TIMEOUT):
                    raise RelayError("timeout")
                if waiting.failure:
                    raise RelayError(waiting.failure)
                return waiting.status, waiting.body
            finally:
                with self._lock:
                    self._waiting.pop(request_id, None)
        finally:
            self._slots.give()

    def deliver(self, fields, reader):
        """Reads the body of an ANSWER line from the session's stream and hands
        it to its request (a late one is dropped). A malformed answer breaks
        the link (ProtocolError)."""
        try:
            request_id = _number(fields, "id", 1, _MAX_ID)
            status = _number(fields, "status", 100, 599)
            size = _number(fields, "size", 0, MAX_BODY)
        except ValueError as error:
            raise ProtocolError("bad answer") from error
        body = reader.read(size) if size else b""
        if len(body) != size:
            raise ProtocolError("answer cut off")
        with self._lock:
            waiting = self._waiting.get(request_id)
        if waiting is not None and not waiting.done.is_set():
            waiting.status, waiting.body = status, body
            waiting.done.set()

    def link_ended(self, reason, connection):
        """Ends every request in flight on `connection` with `reason`; those
        of a link that resumed the session since go on."""
        with self._lock:
            waiting = [w for w in self._waiting.values() if w.connection is connection]
        for w in waiting:
            if not w.done.is_set():
                w.failure = reason
                w.done.set()


def _number(fields, name, low, high):
    text = fields.get(name, "")
    if not (text.isascii() and text.isdigit()) or len(text) > 10:
        raise ValueError(name)
    value = int(text)
    if not low <= value <= high:
        raise ValueError(name)
    return value
