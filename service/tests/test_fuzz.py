"""Seeded, bounded fuzz runs of the service's parsers: the line protocol,
the field rules, the node server and the web server as a peer reaches them,
and the settings file. A run fails on an unexpected exception, a broken
invariant, an input that takes longer than two seconds, or memory that keeps
growing. TOVEMO_FUZZ_SECONDS runs each for that long instead (tools/fuzz.sh);
TOVEMO_FUZZ_SEED replaces the fixed seed; failing inputs are saved in
TOVEMO_FUZZ_DIR (else "fuzz" in the working folder)."""

import configparser
import logging
import os
import random
import resource
import socket
import tempfile
import threading
import time
import traceback
import unittest

import support
from tovemoservice import fields, line_protocol, settings
from tovemoservice.line_protocol import ProtocolError

HANG_SECONDS = 2.0
MEMORY_GROWTH_KB = 32 * 1024
_SPECIAL = b"\x00\x01\x7f\x80\xff\n\r %&=<>/\\"


class Mutator:
    """Bit flips, byte changes, inserts, deletes, copied ranges, splices of
    two corpus entries and the format's tokens."""

    def __init__(self, seed, corpus, dictionary, max_size):
        self.random = random.Random(seed)
        self.corpus = [bytes(entry) for entry in corpus] or [b""]
        self.dictionary = [bytes(token) for token in dictionary]
        self.max_size = max_size

    def next(self):
        data = bytearray(self.random.choice(self.corpus))
        for _ in range(self.random.randint(1, 8)):
            self.edit(data)
        return bytes(data[:self.max_size])

    def edit(self, data):
        r = self.random
        at = r.randint(0, len(data))
        kind = r.randrange(10)
        if kind == 0 and data:
            data[r.randrange(len(data))] ^= 1 << r.randrange(8)
        elif kind == 1 and data:
            data[r.randrange(len(data))] = r.randrange(256)
        elif kind == 2 and data:
            data[r.randrange(len(data))] = r.choice(_SPECIAL)
        elif kind == 3:
            data[at:at] = bytes(r.randrange(256) for _ in range(r.randint(1, 8)))
        elif kind == 4 and at < len(data):
            del data[at:at + r.randint(1, 64)]
        elif kind == 5 and data:
            start = r.randrange(len(data))
            data[r.randint(0, len(data)):0] = data[start:start + r.randint(1, 128)]
        elif kind == 6:
            other = r.choice(self.corpus)
            data[at:] = other[r.randint(0, len(other)):]
        elif kind == 7 and self.dictionary:
            data[at:at] = r.choice(self.dictionary)
        elif kind == 8 and self.dictionary:
            token = r.choice(self.dictionary)
            data[at:at + len(token)] = token
        else:
            del data[at:]


def _number(name, fallback):
    try:
        return int(os.environ.get(name, ""))
    except ValueError:
        return fallback


def _rss_kb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


class FuzzRun:
    """One parser's run; `check(input)` returns None or what was wrong and
    may raise only what the parser is allowed to raise."""

    def __init__(self, name, corpus, dictionary, inputs, max_size=4096, seed=20261217):
        self.name = name
        self.corpus = corpus
        self.dictionary = dictionary
        self.inputs = inputs
        self.max_size = max_size
        self.seed = _number("TOVEMO_FUZZ_SEED", seed)
        self.seconds = _number("TOVEMO_FUZZ_SECONDS", 0)
        self.folder = os.environ.get("TOVEMO_FUZZ_DIR") or os.path.join(os.getcwd(), "fuzz")
        self.failures = []
        self._current = None
        self._started = None
        self._lock = threading.Lock()

    def _save(self, suffix, data):
        os.makedirs(self.folder, exist_ok=True)
        path = os.path.join(self.folder, "%s-%s.bin" % (self.name, suffix))
        with open(path, "wb") as out:
            out.write(data)
        return path

    def _watch(self, done):
        while not done.wait(0.05):
            with self._lock:
                if self._started is not None and time.monotonic() - self._started > HANG_SECONDS:
                    path = self._save("hang", self._current)
                    print("fuzz %s: a hang on %s, saved in %s" % (self.name, self._current.hex(), path), flush=True)
                    os._exit(4)

    def run(self, check):
        mutator = Mutator(self.seed, self.corpus, self.dictionary, self.max_size)
        done = threading.Event()
        watchdog = threading.Thread(target=self._watch, args=(done,), daemon=True)
        watchdog.start()
        start = time.monotonic()
        warm_rss = None
        count = 0
        try:
            while (time.monotonic() - start < self.seconds) if self.seconds else (count < self.inputs):
                data = self.corpus[count] if count < len(self.corpus) else mutator.next()
                with self._lock:
                    self._current, self._started = data, time.monotonic()
                try:
                    problem = check(data)
                except Exception as error:  # anything the parser may not raise
                    problem = "%s: %s" % (type(error).__name__, error)
                with self._lock:
                    self._started = None
                count += 1
                if problem:
                    path = self._save("failure-%d" % len(self.failures), data)
                    self.failures.append("%s on %s (saved in %s)" % (problem, data[:200].hex(), path))
                    if len(self.failures) >= 20:
                        break
                elapsed = time.monotonic() - start
                if warm_rss is None and (elapsed >= self.seconds / 10 if self.seconds else count >= self.inputs // 10):
                    warm_rss = _rss_kb()
        finally:
            done.set()
            watchdog.join()
        seconds = time.monotonic() - start
        if warm_rss is not None and _rss_kb() > warm_rss + MEMORY_GROWTH_KB:
            self.failures.append("memory grew from %d KB to %d KB" % (warm_rss, _rss_kb()))
        print("fuzz %s: %d inputs in %.1f s (%.0f inputs/s), seed %d, %d failures; inputs saved in %s"
              % (self.name, count, seconds, count / seconds if seconds else 0, self.seed, len(self.failures),
                 self.folder), flush=True)
        return self.failures


def _text(data):
    return data.decode("utf-8", "replace")


def _check_line(data):
    try:
        verb, request = line_protocol.decode(data)
    except ProtocolError:
        return None
    again = line_protocol.encode(verb, request)
    if line_protocol.decode(again) != (verb, request):
        return "a decoded line does not survive encoding"
    return None


def _check_fields(data):
    text = _text(data)
    parts = dict(part.partition("=")[::2] for part in text.split("&"))
    fields.signup_problem(parts)
    for value in [text] + list(parts.values()):
        for rule in (fields.valid_user, fields.valid_password, fields.valid_email, fields.valid_birthday):
            if not isinstance(rule(value), bool):
                return "%s answered no truth value" % rule.__name__
        version = fields.parse_version(value)
        if version is not None and not all(isinstance(p, int) and 0 <= p < 100000 for p in version):
            return "a version of other parts than small numbers"
    return None


class _ErrorRecorder(logging.Handler):
    """Takes the place of a server's handle_error (what a handler let
    escape) and hears the service's warnings (what a handler caught of its
    own faults)."""

    def __init__(self, server):
        super().__init__(logging.WARNING)
        self.errors = []
        server.handle_error = self._escaped
        self._logger = logging.getLogger("tovemo")
        self._logger.addHandler(self)

    def close(self):
        self._logger.removeHandler(self)
        super().close()

    def _escaped(self, request, client_address):
        self.errors.append(traceback.format_exc(limit=3))

    def emit(self, record):
        self.errors.append(record.getMessage())


def _exchange(port, data):
    """Sends `data`, ends the sending side and reads the whole answer."""
    with socket.create_connection(("127.0.0.1", port), timeout=support.TIMEOUT) as sock:
        sock.sendall(data)
        sock.shutdown(socket.SHUT_WR)
        chunks = []
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


class ServiceFuzzTest(unittest.TestCase):
    def assertNoFailures(self, failures):
        self.assertEqual(failures, [], "\n".join(failures))

    def test_line_protocol(self):
        run = FuzzRun("service_line_protocol",
                      [b"SIGNUP version=1.2.3&user=alice&password=p%20w%26d&email=a%40b.example&name=%C3%84&"
                       b"country=DE&gender=f&birthday=1990-01-02\n", b"SIGNIN version=1.0&user=bob-1&password=x&port=81\n",
                       b"RESUME version=1&session=abc&port=0\n", b"PING\n", b"CHECK user=a%20b%26c\n"],
                      [b"%", b"%2", b"%25", b"%0A", b"%C3%A4", b"%ZZ", b"%FF", b"&", b"=", b" ", b"\n", b"\xc3\xa4"],
                      20000, max_size=2 * line_protocol.MAX_LINE)
        self.assertNoFailures(run.run(_check_line))

    def test_fields(self):
        run = FuzzRun("service_fields",
                      [b"user=alice&password=secret-1&email=alice@example.org&name=Alice&country=fi&gender=F&"
                       b"birthday=1980-01-01&version=1.2.3", b"version=65535.0.1.99999", b"birthday=2024-02-29"],
                      ["\u00b2".encode(), "\u0663".encode(), "\uff11".encode(), b".", b"-", b"@", b"..", b"=", b"&",
                       b"99999", b"0000-00-00"],
                      20000)
        self.assertNoFailures(run.run(_check_fields))

    def test_settings_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tovemo-service.ini")

            def check(data):
                with open(path, "wb") as out:
                    out.write(data)
                try:
                    loaded = settings.load(path)
                except (configparser.Error, ValueError):
                    return None
                for port in (loaded.registration_port, loaded.node_port, loaded.web_port):
                    if not 0 <= port < 65536:
                        return "a port outside 0..65535"
                return None

            run = FuzzRun("service_settings",
                          [b"[service]\nregistration_host = 127.0.0.1\nregistration_port = 8080\nnode_port = 8081\n"
                           b"web_host = 127.0.0.1\nweb_port = 8080\nweb_domain = tovemo.localhost\n"
                           b"[secrets]\npassword_key = 000102030405060708090A0B0C0D0E0F1011121314151617\n"],
                          [b"[service]", b"[", b"]", b"=", b":", b"\n", b"%(x)s", b"-1", b"65536", b"\xef\xbb\xbf",
                           b"\xff", b"  ", b";", b"#"],
                          1500)
            self.assertNoFailures(run.run(check))

    def _fuzz_server(self, which, run, check_answer):
        """`run` against the node or the web server of a running service,
        sending each input on a new connection; `check_answer` judges what
        came back."""
        # The link level is forced, so no request makes the server probe a
        # port of this machine; test controls are off.
        service = support.RunningService(controls=False, level=1)
        server = service.node if which == "node" else service.web
        recorder = _ErrorRecorder(server)
        try:
            service.accounts.create(support.signup_fields("alice-1", "secret-1"))

            def check(data):
                answer = _exchange(server.server_address[1], data)
                if recorder.errors:
                    return "the handler failed: " + recorder.errors.pop()
                return check_answer(answer)

            self.assertNoFailures(run.run(check))
        finally:
            recorder.close()
            service.close()

    def test_node_server(self):
        def check_answer(answer):
            for line in answer.splitlines(keepends=True):
                try:
                    line_protocol.decode(line)
                except ProtocolError:
                    return "an answer that is no protocol line: %r" % line[:80]
            return None

        run = FuzzRun("service_node_server",
                      [line_protocol.encode("SIGNUP", support.signup_fields("bob-22", "secret-2")),
                       line_protocol.encode("CHECK", {"version": "1.0.0", "user": "alice-1"}),
                       line_protocol.encode("PASSWORD", {"version": "1.0", "user": "alice-1", "old": "wrong-1",
                                                         "new": "secret-3"}),
                       line_protocol.encode("SIGNIN", {"version": "1.0", "user": "alice-1", "password": "secret-1",
                                                       "port": "81"}) + b"PING\nSIGNOUT\n",
                       line_protocol.encode("RESUME", {"version": "1.0", "session": "x" * 32, "port": "0"})],
                      [b"%", b"%C2%B2", b"%D9%A3", b"&", b"=", b"\n", b"version=", b"user=", b"port=", b"PING\n",
                       b"SIGNOUT\n", b"CONTROL action=stop\n"],
                      1500, max_size=2 * line_protocol.MAX_LINE)
        self._fuzz_server("node", run, check_answer)

    def test_web_server(self):
        def check_answer(answer):
            # A request line without a version is answered in the old form:
            # a body without a status line.
            if answer and not answer.startswith((b"HTTP/", b"<!DOCTYPE", b"[tovemo]")):
                return "an answer that is neither HTTP nor a page: %r" % answer[:80]
            return None

        run = FuzzRun("service_web_server",
                      [b"GET /version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                       b"GET / HTTP/1.1\r\nHost: alice-1.tovemo.localhost:8080\r\nConnection: close\r\n\r\n",
                       b"HEAD /support?from=program HTTP/1.0\r\nHost: [::1]:80\r\n\r\n"],
                      [b"\r\n", b"Host: ", b".tovemo.localhost", b":", b"[", b"]", b"?", b"%", b"/", b" HTTP/1.1",
                       b"GET ", b"HEAD ", b"\xc3\xa4", b"\xff"],
                      1500)
        self._fuzz_server("web", run, check_answer)


class FoundInputsTest(unittest.TestCase):
    """What the fuzz runs found, kept as cases."""

    def test_versions_take_ascii_digits_only(self):
        # Other scripts' digits pass str.isdigit; int() takes some and not others.
        for text in ["1.\u00b2", "\u00b2", "\u0663.1", "1.\uff11", "1.2\u00b3"]:
            with self.subTest(text=text):
                self.assertIsNone(fields.parse_version(text))
        self.assertEqual(fields.parse_version("1.2.3"), (1, 2, 3))

    def test_a_superscript_version_gets_an_answer(self):
        service = support.RunningService(controls=False, level=1)
        recorder = _ErrorRecorder(service.node)
        try:
            answer = _exchange(service.node_port, b"CHECK version=1%C2%B2&user=alice-1\n")
            self.assertEqual(recorder.errors, [])
            self.assertEqual(line_protocol.decode(answer)[0], "STATUS")
        finally:
            recorder.close()
            service.close()


if __name__ == "__main__":
    unittest.main()
