"""Bounds on what clients can make the service do: the attempts that cost a
password hash (sign-in, sign-up, password change), counted per address and
per user name; the connections served at once; and how long a connection may
take over its request."""

import collections
import logging
import sys
import threading
import time

ATTEMPT_WINDOW = 300.0      # seconds over which attempts are counted
ATTEMPTS_PER_ADDRESS = 30
ATTEMPTS_PER_USER = 10
MAX_CONNECTIONS = 256       # per server
REQUEST_TIMEOUT = 30.0      # seconds for a request to arrive, and per socket operation


class AttemptLimits:
    """A sliding window of admitted attempts per address and per user name.
    A refused attempt costs nothing and is not counted, so a client that
    keeps trying is admitted again once its window has passed."""

    def __init__(self, window=ATTEMPT_WINDOW, per_address=ATTEMPTS_PER_ADDRESS, per_user=ATTEMPTS_PER_USER,
                 clock=time.monotonic):
        self._lock = threading.Lock()
        self._window = window
        self._caps = {"address": per_address, "user": per_user}
        self._clock = clock
        self._admitted = {}  # (kind, key) -> times of the admitted attempts, oldest first
        self._next_sweep = 0.0

    def admit(self, address, user_key):
        """Whether an attempt from `address` for `user_key` may go ahead; an
        admitted one is counted against both."""
        now = self._clock()
        keys = (("address", address), ("user", user_key))
        with self._lock:
            if now >= self._next_sweep:
                self._sweep(now)
            recent = [self._recent(key, now) for key in keys]
            if any(len(times) >= self._caps[kind] for (kind, _), times in zip(keys, recent)):
                return False
            for times in recent:
                times.append(now)
        return True

    def _recent(self, key, now):
        times = self._admitted.setdefault(key, collections.deque())
        while times and now - times[0] >= self._window:
            times.popleft()
        return times

    def _sweep(self, now):
        """Forgets the keys without an attempt in the window, so the table
        holds at most the attempts of one window."""
        stale = [key for key, times in self._admitted.items() if not times or now - times[-1] >= self._window]
        for key in stale:
            del self._admitted[key]
        self._next_sweep = now + self._window


class BoundedServerMixIn:
    """For a threading socket server: at most `max_connections` served at
    once (one more gets `busy_answer` and is closed), a timeout on every
    connection's socket, and a failed handler logged in one line instead of
    a traceback. The server calls bound() before its own setup."""

    busy_answer = b""
    log = logging.getLogger("tovemo")

    def bound(self, max_connections=MAX_CONNECTIONS, request_timeout=REQUEST_TIMEOUT):
        self.max_connections = max_connections
        self.request_timeout = request_timeout
        self._slots = threading.BoundedSemaphore(max_connections)

    def process_request(self, request, client_address):
        if not self._slots.acquire(blocking=False):
            self.log.warning("refused a connection from %s: %d are served already", client_address[0],
                             self.max_connections)
            try:
                request.settimeout(1.0)
                request.sendall(self.busy_answer)
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self._slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            try:
                request.settimeout(self.request_timeout)
            except OSError:
                pass
            super().process_request_thread(request, client_address)
        finally:
            self._slots.release()

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        self.log.warning("a connection from %s failed: %s", client_address[0], type(error).__name__)
