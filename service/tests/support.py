"""The service's servers started inside the test process on free loopback
ports, and a small client of the node server's line protocol."""

import os
import socket
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from tovemoservice import accounts, limits, line_protocol, node_server, sessions, web_server  # noqa: E402

# Cheaper hashing for tests that are not about it.
FAST_SCRYPT_N = 2 ** 10
TIMEOUT = 10.0


class RunningService:
    def __init__(self, db=":memory:", controls=True, ping_interval=30.0, resume_grace=60.0,
                 level=None, min_version="0", web_domain="tovemo.localhost", attempts=None,
                 max_connections=limits.MAX_CONNECTIONS, request_timeout=limits.REQUEST_TIMEOUT,
                 connections_per_address=limits.CONNECTIONS_PER_ADDRESS):
        self.accounts = accounts.Accounts(db, scrypt_n=FAST_SCRYPT_N)
        self.sessions = sessions.Sessions(resume_grace)
        self.controls = node_server.Controls(min_version, level, 0, controls)
        bounds = {"max_connections": max_connections, "request_timeout": request_timeout,
                  "connections_per_address": connections_per_address}
        self.node = node_server.NodeServer(("127.0.0.1", 0), self.accounts, self.sessions, self.controls,
                                           ping_interval, attempts, **bounds)
        self.web = web_server.WebServer(("127.0.0.1", 0), self.accounts, self.sessions, "1.2.3", web_domain,
                                        **bounds)
        self._threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
                         for s in (self.node, self.web)]
        for t in self._threads:
            t.start()

    @property
    def node_port(self):
        return self.node.server_address[1]

    @property
    def web_port(self):
        return self.web.server_address[1]

    def close(self):
        for s in (self.node, self.web):
            s.shutdown()
            s.server_close()
        for t in self._threads:
            t.join(TIMEOUT)
        self.accounts.close()


class Client:
    """One connection to the node server, from `source` (another loopback
    address stands for another computer)."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT, source_address=(source, 0))
        self.reader = self.sock.makefile("rb")

    def send(self, verb, fields=None):
        self.sock.sendall(line_protocol.encode(verb, fields))

    def send_raw(self, data):
        self.sock.sendall(data)

    def receive(self):
        """(verb, fields) of the next line, or None at the end of the stream."""
        line = self.reader.readline(line_protocol.MAX_LINE + 1)
        if not line:
            return None
        return line_protocol.decode(line)

    def ask(self, verb, fields=None):
        self.send(verb, fields)
        return self.receive()

    def close(self):
        self.reader.close()
        self.sock.close()


class ScriptedNode:
    """A node signed in that answers every ASK with `respond(fields)`:
    (status, body), or None to leave it unanswered."""

    def __init__(self, port, user, password, respond):
        self.respond = respond
        self.asks = []
        self.pongs = 0
        self.client = Client(port)
        verb, _ = self.client.ask("SIGNIN", {"version": "1.0.0", "user": user, "password": password,
                                            "port": 0})
        assert verb == "ONLINE", verb
        # Requests may be far apart; the link stays until close().
        self.client.sock.settimeout(None)
        self._write_lock = threading.Lock()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        try:
            while True:
                message = self.client.receive()
                if message is None:
                    return
                verb, values = message
                if verb == "PONG":
                    self.pongs += 1
                if verb != "ASK":
                    continue
                self.asks.append(values)
                answer = self.respond(values)
                if answer is not None:
                    self.answer(values["id"], *answer)
        except OSError:
            pass

    def answer(self, request_id, status, body=b""):
        with self._write_lock:
            self.client.send_raw(line_protocol.encode("ANSWER", {"id": request_id, "status": status,
                                                                 "size": len(body)}) + body)

    def send(self, verb):
        with self._write_lock:
            self.client.send(verb)

    def close(self):
        try:
            self.client.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._thread.join(TIMEOUT)
        self.client.close()


def ask(port, verb, fields=None, source="127.0.0.1"):
    client = Client(port, source)
    try:
        return client.ask(verb, fields)
    finally:
        client.close()


def signup_fields(user="alice", password="secret-1", **more):
    request = {"version": "1.0.0", "user": user, "password": password, "email": "alice@example.org",
               "name": "Alice Example", "country": "fi", "gender": "F", "birthday": "1980-01-01"}
    request.update(more)
    return request


def control(port, **fields):
    return ask(port, "CONTROL", fields)
