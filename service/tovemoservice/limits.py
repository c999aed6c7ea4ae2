"""Bounds on what clients can make the service do: the attempts that cost a
password hash (sign-in, sign-up, password change), counted per address, per
address and user name, and per user name; the connections served at once,
in all and per address; and one deadline for a connection's request."""

import collections
import io
import logging
import socket
import sys
import threading
import time

ATTEMPT_WINDOW = 300.0      # seconds over which attempts are counted
ATTEMPTS_PER_ADDRESS = 30   # from one address, for any user names
ATTEMPTS_PER_ADDRESS_AND_USER = 10
ATTEMPTS_PER_USER = 100     # for one user name from every address but the user's own
KNOWN_FOR = 30 * 86400.0    # how long an address that signed in rightly counts as the user's own
KNOWN_PER_USER = 8          # addresses remembered per user name
MAX_CONNECTIONS = 256       # per server
CONNECTIONS_PER_ADDRESS = 32
REQUEST_TIMEOUT = 30.0      # seconds for a whole request to arrive, and per answer written


class SlidingCounts:
    """Events per key over a sliding window: every event in the order it
    came, dropped from the old end as it leaves the window, with the live
    events of each key beside them. Nothing is copied or swept whole, so a
    call costs the same however many keys there are."""

    def __init__(self, window):
        self._window = window
        self._events = collections.deque()  # (time, number, key), oldest first
        self._by_key = {}                   # key -> numbers of its live events, oldest first
        self._number = 0

    def expire(self, now):
        events = self._events
        while events and now - events[0][0] >= self._window:
            _, number, key = events.popleft()
            live = self._by_key.get(key)
            if live and live[0] == number:
                live.popleft()
                if not live:
                    del self._by_key[key]

    def count(self, key):
        live = self._by_key.get(key)
        return len(live) if live else 0

    def add(self, key, now):
        self._number += 1
        self._events.append((now, self._number, key))
        self._by_key.setdefault(key, collections.deque()).append(self._number)

    def forget(self, key):
        """Drops the key's events; its older ones pass out unseen."""
        self._by_key.pop(key, None)

    def __len__(self):
        return len(self._events)


class AttemptLimits:
    """A sliding window of admitted attempts per address, per address and
    user name, and per user name. The last is high, and does not hold back
    an address the user signed in from rightly in the last KNOWN_FOR
    seconds: guessers spread over many addresses cannot keep the user out
    of their own computer. A right password clears its address's count for
    that user. A refused attempt costs nothing and is not counted, so a
    client that keeps trying is admitted again once its window has passed."""

    def __init__(self, window=ATTEMPT_WINDOW, per_address=ATTEMPTS_PER_ADDRESS, per_user=ATTEMPTS_PER_USER,
                 per_address_and_user=ATTEMPTS_PER_ADDRESS_AND_USER, clock=time.monotonic):
        self._lock = threading.Lock()
        self._caps = {"address": per_address, "pair": per_address_and_user, "user": per_user}
        self._clock = clock
        self._counts = SlidingCounts(window)
        self._known = {}  # user key -> {address: when it last signed in rightly}

    def admit(self, address, user_key):
        """Whether an attempt from `address` for `user_key` may go ahead; an
        admitted one is counted against all three."""
        now = self._clock()
        keys = [("address", address), ("pair", address, user_key), ("user", user_key)]
        with self._lock:
            self._counts.expire(now)
            checked = keys if not self._is_known(address, user_key, now) else keys[:2]
            if any(self._counts.count(key) >= self._caps[key[0]] for key in checked):
                return False
            for key in keys:
                self._counts.add(key, now)
        return True

    def succeeded(self, address, user_key):
        """A right password from `address` for `user_key`."""
        now = self._clock()
        with self._lock:
            self._counts.forget(("pair", address, user_key))
            known = self._known.setdefault(user_key, {})
            known.pop(address, None)
            known[address] = now
            while len(known) > KNOWN_PER_USER:
                del known[next(iter(known))]

    def _is_known(self, address, user_key, now):
        since = self._known.get(user_key, {}).get(address)
        return since is not None and now - since < KNOWN_FOR


class _DeadlineReader(io.RawIOBase):
    """A socket's incoming bytes that must all have come by `deadline`:
    each read waits only for what is left of the time."""

    def __init__(self, sock, deadline):
        super().__init__()
        self._sock = sock
        self._deadline = deadline

    def readable(self):
        return True

    def readinto(self, buffer):
        left = self._deadline - time.monotonic()
        if left <= 0:
            raise socket.timeout("the request did not arrive in time")
        self._sock.settimeout(left)
        return self._sock.recv_into(buffer)


def deadline_reader(sock, seconds):
    """A buffered reader of `sock` whose every byte must come within `seconds`."""
    return io.BufferedReader(_DeadlineReader(sock, time.monotonic() + seconds))


class BoundedServerMixIn:
    """For a threading socket server: at most `max_connections` served at
    once and `per_address` open per client address. A connection beyond the
    first cap waits for a place, in the order they came, up to twice the
    request timeout (as many may wait as may be served): a place held by a
    client that never finishes its request comes free within one. Beyond
    that, or beyond the second cap, it gets `busy_answer` and is closed. Each served connection
    has a timeout on its socket, and a failed handler is logged in one line
    instead of a traceback. The server calls bound() before its own setup."""

    busy_answer = b""
    log = logging.getLogger("tovemo")

    def bound(self, max_connections=MAX_CONNECTIONS, request_timeout=REQUEST_TIMEOUT,
              per_address=CONNECTIONS_PER_ADDRESS):
        self.max_connections = max_connections
        self.per_address = per_address
        self.request_timeout = request_timeout
        self._bound_lock = threading.Lock()
        self._serving = 0
        self._open = collections.Counter()   # served and waiting connections per address
        self._waiting = collections.deque()  # (until, request, client address), oldest first

    def process_request(self, request, client_address):
        address = client_address[0]
        with self._bound_lock:
            if self._open[address] >= self.per_address:
                refusal = "%d connections from the address are open already" % self.per_address
            elif self._serving < self.max_connections:
                self._serving += 1
                self._open[address] += 1
                refusal = None
            elif len(self._waiting) < self.max_connections:
                self._open[address] += 1
                self._waiting.append((time.monotonic() + 2 * self.request_timeout, request, client_address))
                return
            else:
                refusal = "%d are served already" % self.max_connections
        if refusal is not None:
            self.log.warning("refused a connection from %s: %s", address, refusal)
            self._refuse(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self._ended(address, hand_over=False)
            raise

    def process_request_thread(self, request, client_address):
        # The thread of an ended connection serves the next one waiting.
        while request is not None:
            try:
                try:
                    request.settimeout(self.request_timeout)
                except OSError:
                    pass
                super().process_request_thread(request, client_address)
            finally:
                request, client_address = self._ended(client_address[0])

    def service_actions(self):
        super().service_actions()
        self._refuse_overdue()

    def server_close(self):
        super().server_close()
        with self._bound_lock:
            waiting, self._waiting = list(self._waiting), collections.deque()
        for _, request, _ in waiting:
            self.shutdown_request(request)

    def _ended(self, address, hand_over=True):
        """Frees the place of a connection from `address`; the next waiting
        (request, client address) takes it, or (None, None)."""
        self._refuse_overdue()
        with self._bound_lock:
            self._forget(address)
            if hand_over and self._waiting:
                _, request, client_address = self._waiting.popleft()
                return request, client_address
            self._serving -= 1
        return None, None

    def _refuse_overdue(self):
        now = time.monotonic()
        overdue = []
        with self._bound_lock:
            while self._waiting and self._waiting[0][0] <= now:
                _, request, client_address = self._waiting.popleft()
                self._forget(client_address[0])
                overdue.append((request, client_address))
        for request, client_address in overdue:
            self.log.warning("refused a connection from %s: no place came free in time", client_address[0])
            self._refuse(request)

    def _forget(self, address):
        self._open[address] -= 1
        if self._open[address] <= 0:
            del self._open[address]

    def _refuse(self, request):
        """Sends the busy answer without waiting, and reads what came
        already so that closing does not reset the connection before the
        client has read the answer."""
        try:
            request.setblocking(False)
            request.send(self.busy_answer)
            for _ in range(16):
                if not request.recv(4096):
                    break
        except OSError:
            pass
        self.shutdown_request(request)

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        self.log.warning("a connection from %s failed: %s", client_address[0], type(error).__name__)
