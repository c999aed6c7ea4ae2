"""What bounds the service: attempts per address and per user name, the
connections served at once, the time a request may take, and answers
instead of tracebacks when a handler fails."""

import contextlib
import http.client
import io
import socket
import time
import unittest

import support
from support import Client, ask, control, signup_fields
from tovemoservice import limits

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
        cap = limits.ATTEMPTS_PER_USER
        self.assertEqual(codes, ["4"] * cap + ["7"] * (200 - cap))
        # The refused ones cost no hash.
        self.assertEqual(self.hashes, cap)
        # Alice is refused from anywhere, even with her password, until the
        # window has passed; another user signs in from the same address.
        self.assertEqual(sign_in(self.port, "alice", "secret-1", OTHER_ADDRESS), ("OFFLINE", {"code": "7"}))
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
        self.service = support.RunningService(max_connections=2, request_timeout=0.5)
        self.addCleanup(self.service.close)

    def closed_by_peer(self, sock):
        try:
            return sock.recv(256) == b""
        except ConnectionResetError:
            return True

    def connect(self, port):
        sock = socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT)
        self.addCleanup(sock.close)
        return sock

    def test_connections_beyond_the_cap_are_answered_and_closed(self):
        for port, busy in [(self.service.node_port, b"ERROR\n"), (self.service.web_port, b"HTTP/1.0 503 ")]:
            with self.subTest(port=port), self.assertLogs("tovemo", level="WARNING"):
                held = [self.connect(port) for _ in range(2)]
                time.sleep(0.1)
                extra = self.connect(port)
                data = extra.recv(256)
                self.assertTrue(data.startswith(busy), data)
                self.assertTrue(self.closed_by_peer(extra))
                for sock in held:
                    sock.close()
        # Slots come back when connections end.
        deadline = time.monotonic() + support.TIMEOUT
        while ask(self.service.node_port, "CHECK", {"version": "1", "user": "alice"}) != ("STATUS", {"code": "0"}):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)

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
