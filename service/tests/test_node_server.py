import logging
import os
import re
import socket
import threading
import time
import unittest

import support
from support import Client, ask, control, signup_fields


class NodeServerTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.port = self.service.node_port

    def tearDown(self):
        self.service.close()

    def sign_up(self, user="alice", password="secret-1"):
        self.assertEqual(ask(self.port, "SIGNUP", signup_fields(user, password)), ("STATUS", {"code": "0"}))

    def sign_in(self, user="alice", password="secret-1", port=0):
        client = Client(self.port)
        answer = client.ask("SIGNIN", {"version": "1.0.0", "user": user, "password": password, "port": port})
        return client, answer

    def wait_until(self, condition):
        deadline = time.monotonic() + support.TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline, "condition not reached")
            time.sleep(0.02)


class OperationsTest(NodeServerTest):
    def test_sign_up_then_check(self):
        self.assertEqual(ask(self.port, "CHECK", {"version": "1", "user": "alice"}), ("STATUS", {"code": "0"}))
        self.sign_up()
        self.assertEqual(ask(self.port, "SIGNUP", signup_fields("ALICE", "other-1")), ("STATUS", {"code": "4"}))
        self.assertEqual(ask(self.port, "CHECK", {"version": "1", "user": "Alice"}), ("STATUS", {"code": "4"}))
        self.assertEqual(ask(self.port, "CHECK", {"version": "1", "user": "bad_name"}), ("STATUS", {"code": "3"}))

    def test_sign_up_refuses_bad_fields(self):
        for change in [{"user": "abc"}, {"password": "abc"}, {"email": "nobody"}, {"birthday": "1980-02-30"},
                       {"name": "n" * 101}, {"user": "xn--80ak6aa92e"}, {"user": "Xn--alice"}]:
            with self.subTest(change=change):
                answer = ask(self.port, "SIGNUP", signup_fields(**change))
                self.assertEqual(answer, ("STATUS", {"code": "3"}))
        self.assertFalse(self.service.accounts.exists("alice"))
        self.assertFalse(self.service.accounts.exists("xn--80ak6aa92e"))

    def test_password_change(self):
        self.sign_up()
        cases = [({"user": "nobody", "old": "secret-1", "new": "secret-2"}, "4"),
                 ({"user": "alice", "old": "wrong-1", "new": "secret-2"}, "5"),
                 ({"user": "alice", "old": "secret-1", "new": "abc"}, "3"),
                 ({"user": "alice", "old": "secret-1", "new": "secret-2"}, "0")]
        for request, code in cases:
            with self.subTest(request=request):
                request["version"] = "1"
                self.assertEqual(ask(self.port, "PASSWORD", request), ("STATUS", {"code": code}))
        self.assertTrue(self.service.accounts.verify("alice", "secret-2"))

    def test_minimum_version(self):
        self.assertEqual(control(self.port, action="minversion", version="2.0"), ("DONE", {"count": "1"}))
        self.assertEqual(ask(self.port, "SIGNUP", signup_fields()), ("STATUS", {"code": "2"}))
        self.assertEqual(ask(self.port, "CHECK", {"version": "1.9.9", "user": "alice"}), ("STATUS", {"code": "2"}))
        self.assertEqual(ask(self.port, "CHECK", {"user": "alice"}), ("STATUS", {"code": "2"}))
        client, answer = self.sign_in()
        client.close()
        self.assertEqual(answer, ("OFFLINE", {"code": "3"}))
        self.assertEqual(ask(self.port, "CHECK", {"version": "2.0.0", "user": "alice"}), ("STATUS", {"code": "0"}))

    def test_malformed_requests_get_error(self):
        for data in [b"HELLO\n", b"signup\n", b"CHECK user=%zz\n", b"CHECK " + b"a" * 3000 + b"\n"]:
            with self.subTest(data=data[:20]):
                client = Client(self.port)
                client.send_raw(data)
                self.assertEqual(client.receive(), ("ERROR", {}))
                self.assertIsNone(client.receive())
                client.close()

    def test_controls_need_to_be_enabled(self):
        self.service.controls.update(enabled=False)
        self.assertEqual(control(self.port, action="stall", ms="5000"), ("ERROR", {}))
        self.assertEqual(self.service.controls.stall_ms, 0)

    def test_no_password_is_logged(self):
        with self.assertLogs("tovemo", level="DEBUG") as logs:
            self.sign_up("alice", "secret-1")
            ask(self.port, "PASSWORD", {"version": "1", "user": "alice", "old": "secret-1", "new": "secret-2"})
            client, answer = self.sign_in("alice", "secret-2")
            client.close()
            ask(self.port, "SIGNUP", signup_fields("bobby", "bad\npass"))
        self.assertEqual(answer[0], "ONLINE")
        text = "\n".join(logs.output)
        for secret in ("secret-1", "secret-2", "bad\npass", "bad%0Apass"):
            self.assertNotIn(secret, text)


class SessionTest(NodeServerTest):
    def setUp(self):
        super().setUp()
        self.sign_up()

    def test_bad_sign_in(self):
        for user, password in [("alice", "wrong-1"), ("nobody", "secret-1"), ("ab", "secret-1")]:
            with self.subTest(user=user, password=password):
                client, answer = self.sign_in(user, password)
                self.assertEqual(answer, ("OFFLINE", {"code": "4"}))
                self.assertIsNone(client.receive())
                client.close()

    def test_session_pings_and_signs_out(self):
        client, (verb, fields) = self.sign_in()
        self.assertEqual(verb, "ONLINE")
        self.assertEqual(fields["level"], "1")
        self.assertEqual(fields["ping"], "30000")
        self.assertTrue(self.service.sessions.online("alice"))
        self.assertEqual(client.ask("PING"), ("PONG", {}))
        self.assertEqual(client.ask("SIGNOUT"), ("BYE", {}))
        self.assertIsNone(client.receive())
        client.close()
        self.assertFalse(self.service.sessions.online("alice"))

    def test_level_is_high_when_the_node_answers_on_its_port(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)

        def answer():
            peer, _ = listener.accept()
            peer.sendall(b"TOVEMO-NODE 1\n")
            peer.close()

        threading.Thread(target=answer, daemon=True).start()
        client, (verb, fields) = self.sign_in(port=listener.getsockname()[1])
        listener.close()
        client.close()
        self.assertEqual((verb, fields["level"]), ("ONLINE", "2"))

    def test_kick_ends_the_session_with_its_code(self):
        client, answer = self.sign_in()
        self.assertEqual(answer[0], "ONLINE")
        self.assertEqual(control(self.port, action="kick", user="ALICE", code="99"), ("DONE", {"count": "1"}))
        self.assertEqual(client.receive(), ("KICK", {"code": "99"}))
        self.assertIsNone(client.receive())
        client.close()
        self.assertFalse(self.service.sessions.online("alice"))
        self.assertEqual(control(self.port, action="kick", user="alice"), ("DONE", {"count": "0"}))

    def test_a_second_sign_in_kicks_the_first_as_bad_session(self):
        first, _ = self.sign_in()
        second, answer = self.sign_in()
        self.assertEqual(answer[0], "ONLINE")
        self.assertEqual(first.receive(), ("KICK", {"code": "5"}))
        self.assertEqual(second.ask("PING"), ("PONG", {}))
        first.close()
        second.close()

    def test_dropped_link_resumes_once(self):
        client, (_, fields) = self.sign_in()
        session = fields["session"]
        self.assertEqual(control(self.port, action="drop", user="alice"), ("DONE", {"count": "1"}))
        self.assertIsNone(client.receive())
        client.close()
        self.wait_until(lambda: not self.service.sessions.online("alice"))
        again = Client(self.port)
        verb, resumed = again.ask("RESUME", {"version": "1", "session": session, "port": "0"})
        self.assertEqual((verb, resumed["session"]), ("ONLINE", session))
        self.assertTrue(self.service.sessions.online("alice"))
        # A session that is linked cannot be taken over.
        self.assertEqual(ask(self.port, "RESUME", {"version": "1", "session": session}), ("OFFLINE", {"code": "5"}))
        self.assertEqual(again.ask("SIGNOUT"), ("BYE", {}))
        again.close()
        self.assertEqual(ask(self.port, "RESUME", {"version": "1", "session": session}), ("OFFLINE", {"code": "5"}))

    def test_resume_after_the_grace_time_fails(self):
        self.service.sessions._grace = 0.1
        client, (_, fields) = self.sign_in()
        control(self.port, action="drop", user="alice")
        self.assertIsNone(client.receive())
        client.close()
        time.sleep(0.3)
        self.assertEqual(ask(self.port, "RESUME", {"version": "1", "session": fields["session"]}),
                         ("OFFLINE", {"code": "5"}))

    def test_silent_link_is_lost_after_three_pings(self):
        self.service.node.ping_interval = 0.1
        client, answer = self.sign_in()
        self.assertEqual(answer[1]["ping"], "100")
        self.assertIsNone(client.receive())
        client.close()
        self.assertFalse(self.service.sessions.online("alice"))

    def test_stall_delays_answers(self):
        control(self.port, action="stall", ms="300")
        started = time.monotonic()
        ask(self.port, "CHECK", {"version": "1", "user": "alice"})
        self.assertGreaterEqual(time.monotonic() - started, 0.3)



class SignInCodesTest(unittest.TestCase):
    """The codes the service ends a sign-in with are those of the program's
    one list of sign-in statuses, as statuses the service may send."""

    LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engines", "include", "net",
                        "sign_in_statuses.h")
    NAMES = {"SIGNIN_BAD_VERSION": "BadVersion", "SIGNIN_BAD_USER": "BadUser", "SIGNIN_BAD_SESSION": "BadSession",
             "SIGNIN_TOO_MANY": "TooManyAttempts", "SIGNIN_ERROR": "Error"}

    def statuses(self):
        with open(self.LIST) as f:
            rows = re.findall(r"X\((\w+), (-?\d+), (true|false),", f.read())
        return {name: (int(code), sent == "true") for name, code, sent in rows}

    def test_every_code_of_the_service_is_a_status_it_may_send(self):
        statuses = self.statuses()
        self.assertIn("Success", statuses)  # the list was read
        constants = {name: value for name, value in vars(support.node_server).items() if name.startswith("SIGNIN_")}
        self.assertEqual(set(constants), set(self.NAMES))
        for constant, value in constants.items():
            with self.subTest(constant):
                self.assertEqual(statuses[self.NAMES[constant]], (value, True))


if __name__ == "__main__":
    logging.basicConfig(level=logging.WARNING)
    unittest.main()
