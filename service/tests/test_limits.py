"""What bounds the service: attempts per address, per address and user name
and per user name, the connections served at once and per address, the time
a request may take, and answers instead of tracebacks when a handler fails."""

import contextlib
import http.client
import io
import socket
import time
import unittest

import support
from support import Client, ask, control, signup_fields
from tovemoservice import limits, line_protocol

OTHER_ADDRESS = "127.0.0.2"


def sign_in(port, user, password, source="127.0.0.1"):
    """The answer to a sign-in; a session that opens is signed out again."""
    client = Client(port, source)
    try:
        answer = client.ask("SIGNIN", {"version": "1", "user": user, "password": password, "port": "0"})
        if answer and answer[0] == "ONLINE":
            client.ask("SIGNOUT")
        return answer
    finally:
        client.close()


class FakeClock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class AttemptLimitsTest(unittest.TestCase):
    def test_counts_per_address_and_per_user_over_a_sliding_window(self):
        clock = FakeClock()
        attempts = limits.AttemptLimits(window=10.0, per_address=3, per_user=2, clock=clock)
        steps = [("a", "alice", True), ("a", "alice", True), ("a", "alice", False),  # alice's cap
                 ("b", "alice", False),                                             # from anywhere
                 ("a", "bob", True), ("a", "carol", False),                         # a's cap
                 ("b", "carol", True)]
        for address, user, admitted in steps:
            with self.subTest(address=address, user=user):
                self.assertEqual(attempts.admit(address, user), admitted)
        # Refusals are not counted: once the admitted ones are old enough,
        # the same client is let in again.
        clock.now += 5
        for _ in range(50):
            self.assertFalse(attempts.admit("a", "alice"))
        clock.now += 5
        self.assertTrue(attempts.admit("a", "alice"))
        self.assertTrue(attempts.admit("a", "alice"))
        self.assertFalse(attempts.admit("a", "alice"))

    def test_others_cannot_keep_the_user_out_of_their_own_address(self):
        clock = FakeClock()
        attempts = limits.AttemptLimits(window=10.0, per_address=100, per_user=6, per_address_and_user=3,
                                        clock=clock)
        self.assertTrue(attempts.admit("home", "alice"))
        attempts.succeeded("home", "alice")
        # One guessing address gets its three, then no more; the others go
        # on until the user's six are taken.
        steps = [("g1", True), ("g1", True), ("g1", True), ("g1", False), ("g2", True), ("g2", True),
                 ("g3", False), ("new", False), ("home", True)]
        for address, admitted in steps:
            with self.subTest(address=address):
                self.assertEqual(attempts.admit(address, "alice"), admitted)
        # A right password clears its address's count for the user, not the
        # user's: the owner keeps signing in, a new address waits.
        for _ in range(5):
            self.assertTrue(attempts.admit("home", "alice"))
            attempts.succeeded("home", "alice")
        self.assertFalse(attempts.admit("new", "alice"))
        self.assertTrue(attempts.admit("g1", "bobby"))
        # The address stays the user's own only for a time.
        clock.now += limits.KNOWN_FOR
        for address in ("g1", "g2", "g3"):
            for _ in range(2):
                self.assertTrue(attempts.admit(address, "alice"))
        self.assertFalse(attempts.admit("home", "alice"))

    def test_the_window_is_kept_by_time(self):
        counts = limits.SlidingCounts(10.0)
        for i in range(1000):
            counts.add(("key", i % 10), 100.0 + i / 100.0)
        counts.expire(109.995)
        self.assertEqual([counts.count(("key", k)) for k in range(10)], [100] * 10)
        counts.expire(110.0)
        self.assertEqual(counts.count(("key", 0)), 99)
        self.assertEqual(counts.count(("key", 1)), 100)
        counts.forget(("key", 1))
        counts.add(("key", 1), 110.0)
        counts.expire(114.999)
        self.assertEqual((counts.count(("key", 0)), counts.count(("key", 1))), (50, 1))
        counts.expire(120.0)
        self.assertEqual((len(counts), counts.count(("key", 1))), (0, 0))


class NodeLimitsTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.port = self.service.node_port
        for user in ("alice", "bobby"):
            self.service.accounts.create(signup_fields(user, "secret-1"))
        self.hashes = 0
        verify = self.service.accounts.verify

        def counted(user, password):
            self.hashes += 1
            return verify(user, password)

        self.service.accounts.verify = counted

    def tearDown(self):
        self.service.close()

    def test_200_wrong_sign_ins_for_one_user(self):
        codes = [sign_in(self.port, "alice", "wrong-%d" % i)[1]["code"] for i in range(200)]
        cap = limits.ATTEMPTS_PER_ADDRESS_AND_USER
        self.assertEqual(codes, ["4"] * cap + ["7"] * (200 - cap))
        # The refused ones cost no hash.
        self.assertEqual(self.hashes, cap)
        # Alice is refused from that address, even with her password, until
        # the window has passed; she signs in from her own, and another user
        # from the same address.
        self.assertEqual(sign_in(self.port, "alice", "secret-1"), ("OFFLINE", {"code": "7"}))
        self.assertEqual(sign_in(self.port, "alice", "secret-1", OTHER_ADDRESS)[0], "ONLINE")
        self.assertEqual(sign_in(self.port, "bobby", "secret-1")[0], "ONLINE")

    def test_200_wrong_sign_ins_from_one_address(self):
        codes = [sign_in(self.port, "nobody-%d" % i, "secret-1")[1]["code"] for i in range(200)]
        cap = limits.ATTEMPTS_PER_ADDRESS
        self.assertEqual(codes, ["4"] * cap + ["7"] * (200 - cap))
        self.assertEqual(self.hashes, cap)
        self.assertEqual(sign_in(self.port, "bobby", "secret-1"), ("OFFLINE", {"code": "7"}))
        # Other computers are not affected.
        self.assertEqual(sign_in(self.port, "bobby", "secret-1", OTHER_ADDRESS)[0], "ONLINE")
        self.assertEqual(sign_in(self.port, "alice", "secret-1", OTHER_ADDRESS)[0], "ONLINE")

    def test_sign_up_and_password_changes_are_counted_too(self):
        self.service.node.attempts = limits.AttemptLimits(per_address=2)
        wrong = {"version": "1", "user": "alice", "old": "wrong-1", "new": "secret-2"}
        right = dict(wrong, old="secret-1")
        steps = [("PASSWORD", wrong, "5"), ("PASSWORD", wrong, "5"), ("PASSWORD", right, "6"),
                 ("SIGNUP", signup_fields("carol"), "6"),
                 # A check costs no hash and is not limited.
                 ("CHECK", {"version": "1", "user": "carol"}, "0")]
        for verb, request, code in steps:
            with self.subTest(verb=verb, request=request):
                self.assertEqual(ask(self.port, verb, request), ("STATUS", {"code": code}))
        self.assertFalse(self.service.accounts.exists("carol"))
        self.assertEqual(ask(self.port, "PASSWORD", right, OTHER_ADDRESS), ("STATUS", {"code": "0"}))
        self.assertEqual(ask(self.port, "SIGNUP", signup_fields("carol"), OTHER_ADDRESS), ("STATUS", {"code": "0"}))


class NumbersAndFailuresTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.port = self.service.node_port
        self.service.accounts.create(signup_fields("alice", "secret-1"))

    def tearDown(self):
        self.service.close()

    def test_numeric_fields_take_ascii_digits_only(self):
        cases = [("CHECK", {"version": "\u00b2", "user": "alice"}, ("STATUS", {"code": "2"})),
                 ("CHECK", {"version": "\u0661.\u0660", "user": "alice"}, ("STATUS", {"code": "2"})),
                 ("CHECK", {"version": "1. 0", "user": "alice"}, ("STATUS", {"code": "2"})),
                 ("CONTROL", {"action": "stall", "ms": "\u00b2"}, ("ERROR", {})),
                 ("CONTROL", {"action": "stall", "ms": "1_000"}, ("ERROR", {})),
                 ("CONTROL", {"action": "kick", "user": "alice", "code": " 5"}, ("ERROR", {}))]
        for verb, request, answer in cases:
            with self.subTest(request=request):
                self.assertEqual(ask(self.port, verb, request), answer)
        self.assertEqual(self.service.controls.stall_ms, 0)
        # A port in other digits is no port: the node is not probed.
        for port in ["\u0668\u0660", "\u00b2"]:
            with self.subTest(port=port):
                client = Client(self.port)
                verb, fields = client.ask("SIGNIN", {"version": "1", "user": "alice", "password": "secret-1",
                                                     "port": port})
                client.close()
                self.assertEqual((verb, fields["level"]), ("ONLINE", "1"))

    def test_a_failing_handler_answers_an_error_line_not_a_traceback(self):
        # The account store failing under the handlers.
        self.service.accounts.close()
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors), self.assertLogs("tovemo", level="WARNING"):
            self.assertEqual(ask(self.port, "SIGNUP", signup_fields("bobby")), ("ERROR", {}))
            self.assertEqual(ask(self.port, "CHECK", {"version": "1", "user": "alice"}), ("ERROR", {}))
            client = Client(self.port)
            self.assertEqual(client.ask("SIGNIN", {"version": "1", "user": "alice", "password": "secret-1"}),
                             ("ERROR", {}))
            self.assertIsNone(client.receive())
            client.close()
            connection = http.client.HTTPConnection("127.0.0.1", self.service.web_port, timeout=support.TIMEOUT)
            connection.request("GET", "/", headers={"Host": "alice.tovemo.localhost"})
            response = connection.getresponse()
            self.assertEqual(response.status, 500)
            connection.close()
        self.assertNotIn("Traceback", errors.getvalue())


class ConnectionBoundsTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService(max_connections=2, request_timeout=0.5, connections_per_address=5)
        self.addCleanup(self.service.close)
        self.service.accounts.create(signup_fields("alice", "secret-1"))
        self.service.accounts.create(signup_fields("bobby", "secret-1"))

    def closed_by_peer(self, sock):
        try:
            return sock.recv(256) == b""
        except ConnectionResetError:
            return True

    def connect(self, port, source="127.0.0.1"):
        sock = socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT, source_address=(source, 0))
        self.addCleanup(sock.close)
        return sock

    def session(self, user, source="127.0.0.1"):
        """A signed-in session: it holds its place for as long as it lasts."""
        client = Client(self.service.node_port, source)
        self.addCleanup(client.close)
        self.assertEqual(client.ask("SIGNIN", {"version": "1", "user": user, "password": "secret-1"})[0],
                         "ONLINE")
        return client

    def wait_until(self, condition):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)

    def test_connections_beyond_the_cap_wait_their_turn_then_are_answered_busy(self):
        node = self.service.node
        check = line_protocol.encode("CHECK", {"version": "1", "user": "carol"})
        with self.assertLogs("tovemo", level="WARNING") as logs:
            sessions = [self.session("alice", "127.0.0.2"), self.session("bobby", "127.0.0.3")]
            # One that waits and gets no place within the request timeout.
            started = time.monotonic()
            late = self.connect(node.server_address[1], "127.0.0.4")
            late.sendall(check)
            self.assertEqual(late.recv(256), b"ERROR\n")
            self.assertGreaterEqual(time.monotonic() - started, 2 * 0.5)
            self.assertTrue(self.closed_by_peer(late))
            # One that waits is served in the place of a session that ends.
            waiting = Client(node.server_address[1], "127.0.0.5")
            self.addCleanup(waiting.close)
            waiting.send("CHECK", {"version": "1", "user": "carol"})
            self.wait_until(lambda: len(node._waiting) == 1)
            sessions[0].ask("SIGNOUT")
            self.assertEqual(waiting.receive(), ("STATUS", {"code": "0"}))
            # Its place is free once the server has closed its end, which
            # comes after the answer: until then the counts below would be off.
            self.wait_until(lambda: node._serving == 1 and not node._waiting)
        self.assertEqual(len(logs.output), 1, logs.output)
        # As many may wait as may be served; one more is answered at once.
        for port, busy in [(node.server_address[1], b"ERROR\n"), (self.service.web_port, b"HTTP/1.0 503 ")]:
            with self.subTest(port=port), self.assertLogs("tovemo", level="WARNING"):
                server = node if port == node.server_address[1] else self.service.web
                held = [self.connect(port) for _ in range(3 if server is node else 4)]
                self.wait_until(lambda: len(server._waiting) == 2)
                started = time.monotonic()
                extra = self.connect(port)
                data = extra.recv(256)
                self.assertLess(time.monotonic() - started, 0.5)
                self.assertTrue(data.startswith(busy), data)
                self.assertTrue(self.closed_by_peer(extra))
                for sock in held:
                    sock.close()
        # Places come back when connections end.
        sessions[1].close()
        self.wait_until(lambda: ask(node.server_address[1], "CHECK", {"version": "1", "user": "alice"})
                        == ("STATUS", {"code": "4"}))

    def test_connections_per_address(self):
        service = support.RunningService(max_connections=8, connections_per_address=2)
        self.addCleanup(service.close)
        for port, busy in [(service.node_port, b"ERROR\n"), (service.web_port, b"HTTP/1.0 503 ")]:
            with self.subTest(port=port), self.assertLogs("tovemo", level="WARNING") as logs:
                held = [self.connect(port, "127.0.0.2") for _ in range(2)]
                extra = self.connect(port, "127.0.0.2")
                self.assertTrue(extra.recv(256).startswith(busy))
                # Another address is served at once.
                if port == service.node_port:
                    self.assertEqual(ask(port, "CHECK", {"version": "1", "user": "carol"}, "127.0.0.3"),
                                     ("STATUS", {"code": "0"}))
                else:
                    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=support.TIMEOUT,
                                                            source_address=("127.0.0.3", 0))
                    connection.request("GET", "/version")
                    self.assertEqual(connection.getresponse().status, 200)
                    connection.close()
                for sock in held:
                    sock.close()
            self.assertIn("2 connections from the address are open already", logs.output[0])

    def test_a_request_has_one_deadline_not_one_per_read(self):
        # A byte every 0.1 s keeps every single read short of the timeout.
        sock = self.connect(self.service.node_port)
        started = time.monotonic()
        try:
            for byte in b"CHECK version=1&user=alice" * 4:
                sock.sendall(bytes([byte]))
                time.sleep(0.1)
        except OSError:
            pass
        self.assertTrue(self.closed_by_peer(sock))
        self.assertLess(time.monotonic() - started, 2.0)

    def test_an_idle_web_connection_is_closed(self):
        sock = self.connect(self.service.web_port)
        started = time.monotonic()
        self.assertTrue(self.closed_by_peer(sock))
        self.assertLess(time.monotonic() - started, 2.0)


if __name__ == "__main__":
    unittest.main()
