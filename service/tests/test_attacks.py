"""Attacks on the service from loopback, each bounded in time and count: a
client dripping its requests on every place, a node that puts line breaks
into what reaches a header, guessers that would lock the owner out, many
sign-ins at once, and a visitor filling the password-try table."""

import collections
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock

import support
from support import Client, ScriptedNode, ask, signup_fields
from tovemoservice import accounts, line_protocol, personal_page

HOST = "walter.tovemo.localhost"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tovemo_service.py")
ATTACKER, VISITOR = "127.0.0.2", "127.0.0.3"


def records(*lines):
    return b"".join(line_protocol.encode(verb, values) for verb, values in lines)


def raw_get(port, path, host=HOST, source=VISITOR):
    """The whole answer to a GET, as the bytes that came."""
    with socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT,
                                  source_address=(source, 0)) as sock:
        sock.sendall(("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (path, host)).encode("ascii"))
        chunks = []
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


class Dripper:
    """`count` connections from ATTACKER, each sending `head` a byte every
    `pause` seconds until the service closes it, then connecting again,
    until stop()."""

    def __init__(self, port, head, count, pause=0.2):
        self._stop = threading.Event()
        self.connections = 0
        self._lock = threading.Lock()
        self._threads = [threading.Thread(target=self._drip, args=(port, head, pause), daemon=True)
                         for _ in range(count)]
        for t in self._threads:
            t.start()

    def _drip(self, port, head, pause):
        while not self._stop.is_set():
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT,
                                              source_address=(ATTACKER, 0)) as sock:
                    with self._lock:
                        self.connections += 1
                    for byte in head:
                        if self._stop.wait(pause):
                            return
                        sock.sendall(bytes([byte]))
            except OSError:
                pass  # closed by the service: drip again

    def stop(self):
        self._stop.set()
        for t in self._threads:
            t.join(support.TIMEOUT)


class SlowDripTest(unittest.TestCase):
    """Four places and a two-second deadline, a dripping client on every
    place: other clients still get their answers within the deadline."""

    SLOTS, DEADLINE = 4, 2.0

    def setUp(self):
        self.service = support.RunningService(max_connections=self.SLOTS, request_timeout=self.DEADLINE)
        self.addCleanup(self.service.close)

    def wait_until(self, condition):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)

    def drip(self, server, head):
        dripper = Dripper(server.server_address[1], head, self.SLOTS)
        self.addCleanup(dripper.stop)
        self.held(server, dripper, 1)
        return dripper

    def held(self, server, dripper, rounds):
        """Waits until the dripper holds every place in its `rounds`-th round."""
        self.wait_until(lambda: server._serving == self.SLOTS and dripper.connections >= rounds * self.SLOTS)

    def test_web_hosts(self):
        self.assertEqual(ask(self.service.node_port, "SIGNUP", signup_fields("walter", "secret-1")),
                         ("STATUS", {"code": "0"}))
        node = ScriptedNode(self.service.node_port, "walter", "secret-1", lambda values: (200, b""))
        self.addCleanup(node.close)
        web = self.service.web
        dripper = self.drip(web, b"GET / HTTP/1.1\r\nHost: " + HOST.encode("ascii") + b"\r\nX-Slow: " + b"x" * 200)
        timings = []
        visits = [("/", HOST, b"Nothing is shared yet."), ("/version", "127.0.0.1", b"version=1.2.3"),
                  ("/", HOST, b"Nothing is shared yet.")]
        for rounds, (path, host, expected) in enumerate(visits, 1):
            with self.subTest(path=path):
                # The dripper, cut at its deadline, came back on every place.
                self.held(web, dripper, rounds)
                started = time.monotonic()
                answer = raw_get(web.server_address[1], path, host)
                timings.append(time.monotonic() - started)
                self.assertTrue(answer.startswith(b"HTTP/1.0 200 "), answer[:80])
                self.assertIn(expected, answer)
                self.assertLess(timings[-1], self.DEADLINE + 0.5)
        dripper.stop()
        print("\nslow drip on %d places, %.0f s deadline: answers after %s s, %d dripping connections"
              % (self.SLOTS, self.DEADLINE, ", ".join("%.2f" % t for t in timings), dripper.connections))

    def test_node_server(self):
        node = self.service.node
        dripper = self.drip(node, b"CHECK version=1&user=" + b"a" * 200)
        started = time.monotonic()
        self.assertEqual(ask(node.server_address[1], "CHECK", {"version": "1", "user": "carol"}, VISITOR),
                         ("STATUS", {"code": "0"}))
        self.assertLess(time.monotonic() - started, self.DEADLINE + 0.5)
        dripper.stop()

    def test_one_address_holds_no_more_than_its_share(self):
        service = support.RunningService(max_connections=self.SLOTS, request_timeout=self.DEADLINE,
                                         connections_per_address=2)
        self.addCleanup(service.close)
        with self.assertLogs("tovemo", level="WARNING"):
            dripper = Dripper(service.web_port, b"GET / HTTP/1.1\r\n" + b"x" * 200, self.SLOTS)
            self.addCleanup(dripper.stop)
            self.wait_until(lambda: service.web._serving == 2 and dripper.connections > self.SLOTS)
            started = time.monotonic()
            self.assertIn(b"version=1.2.3", raw_get(service.web_port, "/version", "127.0.0.1"))
            self.assertLess(time.monotonic() - started, 0.5)
            dripper.stop()


class HeaderInjectionTest(unittest.TestCase):
    """A node of a user's own puts line breaks and other text where the
    page takes ids: no header and no URL of the answer carries them."""

    HOSTILE_IDS = ["2\r\nSet-Cookie: s=1; Domain=tovemo.localhost\r\nX-Injected: 1", "2\nX-Injected: 1",
                   "2\rX-Injected: 1", "../../x", "2 ", "-2", "\u0662", "", "1" * 19, "2\"><b>X-Injected</b>"]

    def setUp(self):
        self.service = support.RunningService()
        self.addCleanup(self.service.close)
        self.assertEqual(ask(self.service.node_port, "SIGNUP", signup_fields("walter", "secret-1")),
                         ("STATUS", {"code": "0"}))

    def sign_in(self, respond):
        node = ScriptedNode(self.service.node_port, "walter", "secret-1", respond)
        self.addCleanup(node.close)
        return node

    def test_ids_reach_headers_and_urls_only_as_numbers(self):
        hostile = {"id": self.HOSTILE_IDS[0]}

        def respond(values):
            category = ("CATEGORY", {"id": hostile["id"], "name": "Family", "access": 2, "brief": ""})
            if values["what"] == "album":  # a password category's album: a redirect to the category
                return 401, records(category)
            if values["what"] == "home":
                return 200, records(category)
            return 200, records(("CATEGORY", {"id": 0, "name": "Pictures", "access": 1, "brief": ""}),
                                ("ALBUM", {"id": hostile["id"], "category": 0, "name": "A", "brief": "",
                                           "cover": 1, "count": 1}))

        self.sign_in(respond)
        port = self.service.web_port
        for text in self.HOSTILE_IDS:
            hostile["id"] = text
            for path in ("/a/7", "/", "/c/0"):
                with self.subTest(id=text, path=path), self.assertLogs("tovemo", level="WARNING") as logs:
                    answer = raw_get(port, path)
                    self.assertEqual(len(logs.output), 1, logs.output)
                    head = answer.split(b"\r\n\r\n", 1)[0]
                    self.assertTrue(answer.startswith(b"HTTP/1.0 503 "), head)
                    self.assertNotIn(b"X-Injected", answer)
                    self.assertNotIn(b"Set-Cookie", head)
                    self.assertNotIn(b"Location", head)
        # A number passes, and is written as the number it is.
        hostile["id"] = "0012"
        answer = raw_get(port, "/a/7")
        self.assertTrue(answer.startswith(b"HTTP/1.0 303 "), answer[:80])
        self.assertIn(b"\r\nLocation: /c/12\r\n", answer)
        self.assertIn(b"href=\"/c/12\"", raw_get(port, "/"))

    def test_a_header_with_a_control_is_never_sent(self):
        cases = ["/c/2\r\nX-Injected: 1", "/c/2\nX-Injected: 1", "/c/2\rX-Injected: 1", "/c/2\x00", "/c/\u00e4"]
        for value in cases:
            with self.subTest(value=value):
                answer = personal_page.Answer(303, b"", headers=[("Location", value)])
                with mock.patch.object(self.service.web.personal, "answer", return_value=answer), \
                        self.assertLogs("tovemo", level="WARNING") as logs:
                    raw = raw_get(self.service.web_port, "/")
                self.assertTrue(raw.startswith(b"HTTP/1.0 500 "), raw[:80])
                self.assertNotIn(b"X-Injected", raw)
                self.assertNotIn(b"Location", raw)
                self.assertEqual(len(logs.output), 1, logs.output)
                self.assertIn("'Location'", logs.output[0])

    def test_every_answer_carries_the_security_headers(self):
        self.sign_in(lambda values: (200, b""))
        port = self.service.web_port
        for host, path in [(HOST, "/"), (HOST, "/a/1"), (HOST, "/i/1/t"), ("127.0.0.1", "/version"),
                           ("127.0.0.1", "/nothing")]:
            with self.subTest(host=host, path=path):
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=support.TIMEOUT)
                connection.request("GET", path, headers={"Host": host})
                response = connection.getresponse()
                response.read()
                connection.close()
                self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff")
                policy = [p.strip() for p in response.getheader("Content-Security-Policy").split(";")]
                self.assertIn("default-src 'none'", policy)
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertFalse([p for p in policy if p.startswith("script-src")])
                self.assertEqual(response.getheader("Referrer-Policy"), "no-referrer")
                self.assertEqual(response.getheader("Server"), "TovemoService/1")
        # Requests the HTTP layer refuses itself carry them too.
        with socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT) as raw:
            raw.sendall(b"PUT / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            answer = raw.makefile("rb").read()
        self.assertIn(b"\r\nX-Content-Type-Options: nosniff\r\n", answer)
        self.assertNotIn(b"Python", answer)


def sign_in(port, user, password, source):
    client = Client(port, source)
    try:
        answer = client.ask("SIGNIN", {"version": "1", "user": user, "password": password, "port": "0"})
        if answer and answer[0] == "ONLINE":
            client.ask("SIGNOUT")
        return answer
    finally:
        client.close()


class LockOutTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.addCleanup(self.service.close)
        self.port = self.service.node_port
        self.assertEqual(ask(self.port, "SIGNUP", signup_fields("alice", "secret-1")), ("STATUS", {"code": "0"}))

    def test_wrong_sign_ins_elsewhere_do_not_keep_the_owner_out(self):
        codes = [sign_in(self.port, "alice", "wrong-%d" % i, ATTACKER)[1]["code"] for i in range(11)]
        self.assertEqual(codes, ["4"] * 10 + ["7"])
        started = time.monotonic()
        self.assertEqual(sign_in(self.port, "alice", "secret-1", VISITOR)[0], "ONLINE")
        print("\nafter 10 wrong sign-ins from %s: the owner online from %s in %.3f s"
              % (ATTACKER, VISITOR, time.monotonic() - started))

    def test_guessers_on_many_addresses_keep_out_new_addresses_only(self):
        self.assertEqual(sign_in(self.port, "alice", "secret-1", VISITOR)[0], "ONLINE")
        guesses = collections.Counter()
        for i in range(12):
            for k in range(10):
                guesses[sign_in(self.port, "alice", "guess-%d" % k, "127.0.1.%d" % (i + 1))[1]["code"]] += 1
        # The user's cap of a hundred holds the sign-up, the owner's sign-in
        # and 98 guesses.
        self.assertEqual(guesses, {"4": 98, "7": 22})
        self.assertEqual(sign_in(self.port, "alice", "secret-1", "127.0.2.1"), ("OFFLINE", {"code": "7"}))
        # The owner's own address is not held back: sign-in and password change.
        self.assertEqual(sign_in(self.port, "alice", "secret-1", VISITOR)[0], "ONLINE")
        change = {"version": "1", "user": "alice", "old": "secret-1", "new": "secret-2"}
        self.assertEqual(ask(self.port, "PASSWORD", change, VISITOR), ("STATUS", {"code": "0"}))


class HashBoundTest(unittest.TestCase):
    """At most MAX_HASHES password hashes at once, however many sign-ins
    come; the others wait their turn, or are answered busy."""

    def setUp(self):
        self.service = support.RunningService()
        self.addCleanup(self.service.close)
        self.port = self.service.node_port
        self.service.accounts.create(signup_fields("alice", "secret-1"))
        self.lock = threading.Lock()
        self.running = self.most = 0
        self.release = threading.Event()
        self.addCleanup(self.release.set)
        real = accounts._hash

        def held(*arguments):
            with self.lock:
                self.running += 1
                self.most = max(self.most, self.running)
            try:
                self.release.wait(support.TIMEOUT)
                return real(*arguments)
            finally:
                with self.lock:
                    self.running -= 1

        patcher = mock.patch.object(accounts, "_hash", held)
        patcher.start()
        self.addCleanup(patcher.stop)

    def sign_ins(self, count):
        answers = []
        threads = [threading.Thread(target=lambda i=i: answers.append(sign_in(
            self.port, "nobody-%d" % i, "secret-1", "127.0.3.%d" % (i + 1)))) for i in range(count)]
        for t in threads:
            t.start()
        return threads, answers

    def wait_until(self, condition):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.01)

    def test_sign_ins_wait_for_their_turn(self):
        threads, answers = self.sign_ins(3 * accounts.MAX_HASHES)
        self.wait_until(lambda: self.running == accounts.MAX_HASHES
                        and self.service.accounts._hashing._work_queue.qsize() == 2 * accounts.MAX_HASHES)
        self.release.set()
        for t in threads:
            t.join(support.TIMEOUT)
        self.assertEqual(answers, [("OFFLINE", {"code": "4"})] * 3 * accounts.MAX_HASHES)
        self.assertEqual(self.most, accounts.MAX_HASHES)

    def test_past_the_wait_the_answer_is_busy(self):
        with mock.patch.object(accounts, "HASH_WAIT", 0.2):
            threads, answers = self.sign_ins(accounts.MAX_HASHES + 2)
            self.wait_until(lambda: len(answers) == 2)
        self.assertEqual(answers, [("OFFLINE", {"code": "99"})] * 2)
        change = {"version": "1", "user": "alice", "old": "secret-1", "new": "secret-2"}
        with mock.patch.object(accounts, "HASH_WAIT", 0.2):
            self.assertEqual(ask(self.port, "PASSWORD", change, VISITOR), ("STATUS", {"code": "99"}))
        self.release.set()
        for t in threads:
            t.join(support.TIMEOUT)
        self.assertEqual(answers[2:], [("OFFLINE", {"code": "4"})] * accounts.MAX_HASHES)


class ManySignInsTest(unittest.TestCase):
    """Four times as many sign-ins at once as the service hashes at a time,
    against the service as it runs, with its real hash (16 MiB each): so
    many hashes at once would pass the bound by far, and the work (a
    second of a core) stays well inside each answer's time limit on two
    loaded cores, where a hundred sign-ins did not."""

    SIGN_INS = 4 * accounts.MAX_HASHES

    def test_peak_memory(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        config = os.path.join(folder.name, "tovemo-service.ini")
        with open(config, "w") as stream:
            stream.write("[service]\nregistration_port=0\nweb_port=0\nnode_port=0\nweb_domain=example.test\n")
        process = subprocess.Popen([sys.executable, SCRIPT, "--config", config, "--quiet", "--db", ":memory:"],
                                   stdout=subprocess.PIPE)
        self.addCleanup(process.communicate, timeout=support.TIMEOUT)
        self.addCleanup(process.kill)
        ports = dict(part.split(b"=") for part in process.stdout.readline().split()[1:])
        node = int(ports[b"node"])
        # One hash first, so that the peak before holds what one costs.
        self.assertEqual(ask(node, "SIGNUP", signup_fields("alice", "secret-1")), ("STATUS", {"code": "0"}))
        before = self.peak(process.pid)
        answers = []
        threads = [threading.Thread(target=lambda i=i: answers.append(sign_in(
            node, "nobody-%d" % i, "secret-1", "127.0.4.%d" % (i + 1)))) for i in range(self.SIGN_INS)]
        started = time.monotonic()
        for t in threads:
            t.start()
        for t in threads:
            t.join(support.TIMEOUT)
        took = time.monotonic() - started
        after = self.peak(process.pid)
        self.assertEqual(answers, [("OFFLINE", {"code": "4"})] * self.SIGN_INS)
        hash_mib = 128 * accounts.SCRYPT_R * accounts.SCRYPT_N / 2 ** 20
        print("\n%d sign-ins at once in %.2f s: peak memory %.1f MiB before, %.1f MiB after"
              % (self.SIGN_INS, took, before, after))
        self.assertLess(after - before, accounts.MAX_HASHES * hash_mib + 16)

    def peak(self, pid):
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        self.fail("no VmHWM")


class TriesTableTest(unittest.TestCase):
    def test_a_full_table_costs_no_more_a_try(self):
        tries = personal_page._Tries(5)

        def cost(calls, first):
            started = time.perf_counter()
            for i in range(calls):
                tries.allow(("127.0.0.2", "walter", first + i))
            return (time.perf_counter() - started) / calls

        empty = cost(2000, 0)
        # A visitor posting to 50 000 random categories within a minute.
        for i in range(50000):
            tries.allow(("127.0.0.2", "walter", 10 ** 6 + i))
        full = cost(2000, 2 * 10 ** 6)
        self.assertLess(full, 20 * empty + 20e-6, "%.1f us a try at 50 000 keys, %.1f us empty"
                        % (full * 1e6, empty * 1e6))
        # A minute later the table is empty again.
        with mock.patch.object(personal_page.time, "monotonic", return_value=time.monotonic() + 61):
            self.assertTrue(tries.allow(("127.0.0.2", "walter", 1)))
        self.assertEqual(len(tries._counts), 1)


if __name__ == "__main__":
    unittest.main()
