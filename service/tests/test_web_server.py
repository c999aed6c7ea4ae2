import http.client
import unittest

import support


class WebServerTest(unittest.TestCase):
    def setUp(self):
        self.service = support.RunningService()
        self.service.accounts.create(support.signup_fields("Alice-1", "secret-1"))

    def tearDown(self):
        self.service.close()

    def get(self, path, host="127.0.0.1"):
        connection = http.client.HTTPConnection("127.0.0.1", self.service.web_port, timeout=support.TIMEOUT)
        connection.request("GET", path, headers={"Host": host})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response.status, response.getheader("Content-Type"), body

    def test_version_file(self):
        status, kind, body = self.get("/version")
        self.assertEqual((status, kind), (200, "text/plain; charset=us-ascii"))
        self.assertEqual(body, b"[tovemo]\r\nversion=1.2.3\r\n")

    def test_pages(self):
        for path in ["/", "/support", "/forgotpassword", "/downloads", "/support?from=program"]:
            with self.subTest(path=path):
                status, kind, body = self.get(path)
                self.assertEqual((status, kind), (200, "text/html; charset=utf-8"))
                self.assertIn(b"<h1>", body)
        self.assertEqual(self.get("/nothing")[0], 404)

    def test_personal_pages_by_host_name(self):
        status, _, body = self.get("/", "alice-1.Tovemo.Localhost:8080")
        self.assertEqual(status, 200)
        self.assertIn(b"Alice-1", body)
        self.assertIn(b"offline", body)
        for host, path in [("bobby.tovemo.localhost", "/"), ("a_b.tovemo.localhost", "/"),
                           ("alice-1.tovemo.localhost", "/support"), ("alice-1.other.example", "/x")]:
            with self.subTest(host=host, path=path):
                self.assertEqual(self.get(path, host)[0], 404)


if __name__ == "__main__":
    unittest.main()
