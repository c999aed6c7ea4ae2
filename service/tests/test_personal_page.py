"""The personal page against a scripted node signed in over the line
protocol: what each answer of the node shows, the password flow and its
limit, and what a visitor sees when the node fails in every way it can."""

import http.client
import threading
import time
import unittest
from unittest import mock

import support
from support import ScriptedNode, ask, signup_fields
from tovemoservice import line_protocol, personal_page, relay

HOST = "walter.tovemo.localhost"
JPEG = b"\xff\xd8\xff\xe0 a small jpeg \xff\xd9"
HOSTILE = "<img src=x onerror=alert(1)>"


def records(*lines):
    return b"".join(line_protocol.encode(verb, values) for verb, values in lines)


HOME = records(
    ("CATEGORY", {"id": 0, "name": "Pictures", "access": 1, "brief": ""}),
    ("ALBUM", {"id": 7, "category": 0, "name": HOSTILE, "brief": "A & B", "cover": 1, "count": 3}),
    ("CATEGORY", {"id": 2, "name": "Family", "access": 2, "brief": "", "hint": "<b>dog</b>"}),
    ("CATEGORY", {"id": 3, "name": "Work", "access": 4, "brief": ""}),
)
FAMILY = ("CATEGORY", {"id": 2, "name": "Family", "access": 2, "brief": "", "hint": "<b>dog</b>"})
ALBUM = records(
    ("CATEGORY", {"id": 0, "name": "Pictures", "access": 1, "brief": ""}),
    ("ALBUM", {"id": 7, "category": 0, "name": HOSTILE, "brief": "", "cover": 1, "count": 3}),
    ("PICTURE", {"id": 11, "name": "one", "width": 640, "height": 480}),
    ("PICTURE", {"id": 12, "name": "two", "width": 640, "height": 480}),
    ("PICTURE", {"id": 13, "name": "three", "width": 480, "height": 640}),
)


# What the scripted node hands out for the right password; only it opens
# the category.
TOKEN = "%d.%s" % (int(time.time()) + 7200, "5e" * 32)


def gallery(values):
    """A node of one public album and one password category ("bone")."""
    what = values["what"]
    unlocked = "2:" + TOKEN in values.get("unlocked", "").split(",")
    if what == "home":
        return 200, HOME
    if what == "album" and values["album"] == "7":
        return 200, ALBUM
    if what == "category" and values["category"] == "2":
        if not unlocked:
            return 401, records(FAMILY)
        return 200, records(FAMILY, ("ALBUM", {"id": 8, "category": 2, "name": "Dogs", "brief": "",
                                               "cover": 1, "count": 1}))
    if what == "password" and values["category"] == "2":
        if values["password"] != "bone":
            return 403, b""
        return 200, records(("UNLOCK", {"token": TOKEN, "seconds": 7200}))
    if what == "image" and values["picture"] in ("11", "12", "13"):
        return 200, JPEG
    return 404, b""


class PersonalPageTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.assertEqual(ask(self.service.node_port, "SIGNUP", signup_fields("walter", "secret-1")),
                         ("STATUS", {"code": "0"}))
        self.node = None

    def tearDown(self):
        if self.node:
            self.node.close()
        self.service.close()

    def sign_in(self, respond=gallery):
        self.node = ScriptedNode(self.service.node_port, "walter", "secret-1", respond)
        return self.node

    def request(self, path, method="GET", body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.service.web_port, timeout=support.TIMEOUT)
        all_headers = {"Host": HOST}
        all_headers.update(headers or {})
        if body is not None:
            all_headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=all_headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response, data

    def test_pages_show_each_access_with_every_text_escaped(self):
        self.sign_in()
        response, body = self.request("/")
        self.assertEqual(response.status, 200)
        text = body.decode("utf-8")
        self.assertNotIn("<img src=x", text)
        self.assertIn("&lt;img src=x onerror=alert(1)&gt;", text)
        self.assertIn("A &amp; B", text)
        self.assertIn("3 pictures", text)
        self.assertIn("Hint: &lt;b&gt;dog&lt;/b&gt;", text)
        self.assertIn("href=\"/c/2\"", text)
        self.assertIn("shown on request", text)
        self.assertIn("src=\"/a/7/cover\"", text)

        response, body = self.request("/a/7")
        text = body.decode("utf-8")
        self.assertEqual(response.status, 200)
        for picture in ("11", "12", "13"):
            self.assertIn("href=\"/a/7/p/%s\"><img src=\"/i/%s/t\"" % (picture, picture), text)

        cases = [("/a/7/p/11", None, "/a/7/p/12"), ("/a/7/p/12", "/a/7/p/11", "/a/7/p/13"),
                 ("/a/7/p/13", "/a/7/p/12", None)]
        for path, previous, following in cases:
            with self.subTest(path=path):
                response, body = self.request(path)
                text = body.decode("utf-8")
                self.assertEqual(response.status, 200)
                self.assertIn("src=\"/i/%s/n\"" % path.rsplit("/", 1)[1], text)
                self.assertEqual("rel=\"prev\"" in text, previous is not None)
                self.assertEqual("rel=\"next\"" in text, following is not None)
                if previous:
                    self.assertIn("href=\"%s\" rel=\"prev\"" % previous, text)
                if following:
                    self.assertIn("href=\"%s\" rel=\"next\"" % following, text)

        response, body = self.request("/i/12/n")
        self.assertEqual((response.status, response.getheader("Content-Type"), body), (200, "image/jpeg", JPEG))
        self.assertEqual(self.node.asks[-1]["size"], "normal")
        self.assertEqual(self.request("/i/11/t")[0].status, 200)
        self.assertEqual(self.node.asks[-1]["size"], "thumbnail")

    def test_a_large_album_comes_in_pages(self):
        pictures = [("PICTURE", {"id": 100 + i, "name": "p%d" % i, "width": 640, "height": 480}) for i in range(100)]
        big = records(("CATEGORY", {"id": 0, "name": "Pictures", "access": 1, "brief": ""}),
                      ("ALBUM", {"id": 7, "category": 0, "name": "Big", "brief": "", "cover": 1, "count": 100}),
                      *pictures)
        self.sign_in(lambda values: (200, big))
        cases = [("/a/7", 100, 147, None, "/a/7/page/2"), ("/a/7/page/2", 148, 195, "/a/7", "/a/7/page/3"),
                 ("/a/7/page/3", 196, 199, "/a/7/page/2", None)]
        for path, first, last, previous, following in cases:
            with self.subTest(path=path):
                response, body = self.request(path)
                text = body.decode("utf-8")
                self.assertEqual(response.status, 200)
                self.assertEqual(text.count("<img src=\"/i/"), last - first + 1)
                self.assertIn("src=\"/i/%d/t\"" % first, text)
                self.assertIn("src=\"/i/%d/t\"" % last, text)
                self.assertEqual("rel=\"prev\"" in text, previous is not None)
                self.assertEqual("rel=\"next\"" in text, following is not None)
                if previous:
                    self.assertIn("href=\"%s\" rel=\"prev\"" % previous, text)
                if following:
                    self.assertIn("href=\"%s\" rel=\"next\"" % following, text)
        for path in ("/a/7/page/4", "/a/7/page/0"):
            self.assertEqual(self.request(path)[0].status, 404)
        # A picture's way back leads to the page that holds it.
        self.assertIn(b"<a href=\"/a/7/page/2\">Big</a>", self.request("/a/7/p/160")[1])

    def test_what_is_not_shown_is_the_same_404(self):
        self.sign_in()
        bodies = set()
        for path in ["/a/99", "/a/7/p/99", "/i/99/t", "/c/99", "/a/1x", "/i/11/o", "/a/7/p/11/x", "/etc",
                     "/a/99999999999999999999", "/a/%37", "/a/99/cover"]:
            with self.subTest(path=path):
                response, body = self.request(path)
                self.assertEqual(response.status, 404)
                bodies.add(body)
        self.assertEqual(len(bodies), 1, "every 404 must look the same")
        # Nothing the visitor typed beyond an id and the two sizes reached the node.
        for values in self.node.asks:
            self.assertIn(values["what"], ("album", "image", "category", "cover"))
            self.assertNotIn("o", values.get("size", ""))

    def test_password_flow(self):
        self.sign_in()
        response, body = self.request("/c/2")
        self.assertEqual(response.status, 200)
        self.assertIn(b"<form method=\"post\" action=\"/c/2\">", body)
        self.assertIn(b"Hint: &lt;b&gt;dog&lt;/b&gt;", body)

        response, body = self.request("/c/2", "POST", "password=cat")
        self.assertEqual(response.status, 403)
        self.assertIn(b"That password is not right.", body)
        self.assertIsNone(response.getheader("Set-Cookie"))

        response, _ = self.request("/c/2", "POST", "password=bone")
        self.assertEqual((response.status, response.getheader("Location")), (303, "/c/2"))
        cookie = response.getheader("Set-Cookie")
        # The node's token, signed by the service.
        self.assertRegex(cookie, r"^c2=%s\.[0-9a-f]{64}; Max-Age=7200; Path=/; HttpOnly; SameSite=Lax$"
                         % TOKEN.replace(".", "\\."))
        value = cookie.split(";", 1)[0]

        response, body = self.request("/c/2", headers={"Cookie": value})
        self.assertEqual(response.status, 200)
        self.assertIn(b"Dogs", body)
        self.assertEqual(self.node.asks[-1]["unlocked"], "2:" + TOKEN)

        # A cookie of another category, another user, a changed or an expired one unlocks nothing.
        expires, node_mac, signature = value.split("=", 1)[1].split(".")
        pages = self.service.web.personal
        old = "%d.%s" % (int(time.time()) - 1, node_mac)
        forged = ["c3=" + value.split("=", 1)[1], "c2=%s.%s.%s" % (int(expires) + 1, node_mac, signature),
                  "c2=%s" % pages.cookie_value("alice", 2, TOKEN),
                  "c2=%s" % pages.cookie_value("walter", 2, old), "c2=%s.%s" % (TOKEN, "0" * 64), "c2=junk"]
        for cookie in forged:
            with self.subTest(cookie=cookie):
                response, body = self.request("/c/2", headers={"Cookie": cookie})
                self.assertIn(b"<form", body)
                self.assertEqual(self.node.asks[-1]["unlocked"], "")
        # The password itself is never part of a page.
        self.assertNotIn(b"bone", self.request("/c/2", headers={"Cookie": value})[1])

    def test_only_the_nodes_token_unlocks_and_the_nodes_limit_holds(self):
        # A right password without a usable token is a malformed answer: no cookie.
        cases = [
            ("a right password without a token", (200, b""), 503),
            ("a token of another shape", (200, records(("UNLOCK", {"token": "1.2", "seconds": 7200}))), 503),
            ("the node's own limit", (429, b""), 429),
        ]
        for name, answer, status in cases:
            with self.subTest(name):
                self.sign_in(lambda values, answer=answer: answer if values["what"] == "password" else
                             gallery(values))
                response, _ = self.request("/c/2", "POST", "password=bone")
                self.assertEqual(response.status, status)
                self.assertIsNone(response.getheader("Set-Cookie"))
                self.node.close()
                self.node = None
        # A cookie's Max-Age is never longer than the node's token lasts.
        self.sign_in(lambda values: (200, records(("UNLOCK", {"token": TOKEN, "seconds": 60})))
                     if values["what"] == "password" else gallery(values))
        response, _ = self.request("/c/2", "POST", "password=bone")
        self.assertIn("Max-Age=60;", response.getheader("Set-Cookie"))

    def test_password_tries_are_limited_per_address_and_category(self):
        self.sign_in()
        statuses = [self.request("/c/2", "POST", "password=wrong%d" % i)[0].status for i in range(5)]
        self.assertEqual(statuses, [403] * 5)
        asked = len(self.node.asks)
        response, body = self.request("/c/2", "POST", "password=bone")
        self.assertEqual((response.status, response.getheader("Retry-After")), (429, "60"))
        self.assertIn(b"wait a minute", body)
        self.assertEqual(len(self.node.asks), asked, "a limited try must not reach the node")
        # Another category still has its own tries (the node says there is no such one).
        self.assertEqual(self.request("/c/3", "POST", "password=x")[0].status, 404)
        # A minute later the tries are back.
        later = time.monotonic() + 61
        with mock.patch.object(personal_page.time, "monotonic", return_value=later):
            self.assertEqual(self.request("/c/2", "POST", "password=bone")[0].status, 303)

    def test_offline_page(self):
        response, body = self.request("/")
        self.assertEqual(response.status, 200)
        self.assertIn(b"cannot be reached now: walter is offline", body)
        self.assertEqual(self.request("/i/11/t")[0].status, 503)

    def test_node_failures_end_with_clear_pages_and_the_service_stays_up(self):
        held = []
        node = self.sign_in(lambda values: held.append(values["id"]) if values["what"] == "home" else gallery(values))

        with mock.patch.object(relay, "ANSWER_TIMEOUT", 0.5):
            response, body = self.request("/")
            self.assertEqual(response.status, 504)
            self.assertIn(b"did not arrive in time", body)
        # The late answer is dropped; the link and the next request are fine.
        node.answer(held[0], 200, HOME)
        self.assertEqual(self.request("/a/7")[0].status, 200)

        # Sign-out while a request waits.
        result = {}
        thread = threading.Thread(target=lambda: result.update(answer=self.request("/")))
        thread.start()
        while len(held) < 2:
            time.sleep(0.01)
        node.send("SIGNOUT")
        thread.join(support.TIMEOUT)
        response, body = result["answer"]
        self.assertEqual(response.status, 503)
        self.assertIn(b"signed out while this page was loading", body)
        self.assertIn(b"is offline", self.request("/")[1])

    def test_malformed_answers_break_only_that_link(self):
        cases = [
            ("a body longer than allowed", b"ANSWER id=%s&status=200&size=99999999\n"),
            ("a size that is no number", b"ANSWER id=%s&status=200&size=%%EF%%BC%%91\n"),
            ("a record that is no record", None),
        ]
        for name, frame in cases:
            with self.subTest(name):
                def respond(values, frame=frame):
                    if frame is None:
                        return 200, b"not a record\n"
                    self.node.client.send_raw(frame % values["id"].encode("ascii"))
                    return None

                self.sign_in(respond)
                response, body = self.request("/")
                self.assertIn(response.status, (502, 503))
                self.assertIn(b"Please try again", body)
                self.node.close()
                self.node = None
                time.sleep(0.1)
        # The service still serves other pages.
        connection = http.client.HTTPConnection("127.0.0.1", self.service.web_port, timeout=support.TIMEOUT)
        connection.request("GET", "/support")
        self.assertEqual(connection.getresponse().status, 200)
        connection.close()

    def test_at_most_eight_requests_per_node_and_pings_keep_going(self):
        held = []
        node = self.sign_in(lambda values: held.append(values["id"]))
        results = []
        with mock.patch.object(relay, "SLOT_WAIT", 0.3):
            threads = [threading.Thread(target=lambda: results.append(self.request("/i/11/t")[0].status))
                       for _ in range(relay.MAX_IN_FLIGHT + 2)]
            for t in threads:
                t.start()
            deadline = time.monotonic() + support.TIMEOUT
            while len(results) < 2 and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(sorted(results), [503, 503])
            self.assertEqual(len(held), relay.MAX_IN_FLIGHT)
            # The node's pings are answered while its requests wait.
            node.send("PING")
            while node.pongs < 1 and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertEqual(node.pongs, 1)
            for request_id in held:
                node.answer(request_id, 200, JPEG)
            for t in threads:
                t.join(support.TIMEOUT)
        self.assertEqual(sorted(results), [200] * relay.MAX_IN_FLIGHT + [503, 503])


class SlotsTest(unittest.TestCase):
    def test_places_go_in_the_order_they_were_asked_for(self):
        slots = relay._Slots(1)
        self.assertTrue(slots.take(0))
        order = []

        def wait(name):
            if slots.take(support.TIMEOUT):
                order.append(name)
                slots.give()

        first = threading.Thread(target=wait, args=("first",))
        first.start()
        while not slots._queue:
            time.sleep(0.01)
        second = threading.Thread(target=wait, args=("second",))
        second.start()
        while len(slots._queue) < 2:
            time.sleep(0.01)
        slots.give()
        first.join(support.TIMEOUT)
        second.join(support.TIMEOUT)
        self.assertEqual(order, ["first", "second"])
        # A wait that times out leaves no place behind it.
        self.assertTrue(slots.take(0))
        self.assertFalse(slots.take(0.05))
        slots.give()
        self.assertTrue(slots.take(0))


if __name__ == "__main__":
    unittest.main()
