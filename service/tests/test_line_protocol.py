import unittest

import support  # noqa: F401
from tovemoservice import line_protocol
from tovemoservice.line_protocol import ProtocolError


class LineProtocolTest(unittest.TestCase):
    def test_values_survive_encoding(self):
        for value in ["plain", "", "two words", "a&b=c", "line\nbreak\r", "100%", "äöü €", "tab\there"]:
            with self.subTest(value=value):
                data = line_protocol.encode("SIGNUP", {"user": value})
                self.assertTrue(data.endswith(b"\n"))
                self.assertEqual(data.count(b"\n"), 1)
                self.assertEqual(line_protocol.decode(data), ("SIGNUP", {"user": value}))

    def test_bare_verb(self):
        self.assertEqual(line_protocol.decode(b"PING\n"), ("PING", {}))
        self.assertEqual(line_protocol.encode("PONG"), b"PONG\n")

    def test_malformed_lines_are_refused(self):
        for data in [b"ping\n", b"P\n", b"PING \n", b"SIGNUP user\n", b"SIGNUP user=a&user=b\n",
                     b"SIGNUP user=%zz\n", b"SIGNUP user=%4\n", b"SIGNUP user=a b\n", b"SIGNUP user=a\tb\n",
                     b"SIGNUP USER=a\n", b"SIGNUP user=%ff%fe\n", "SIGNUP user=\u00e4\n".encode("utf-8"),
                     b"SIGNUP user=" + b"a" * line_protocol.MAX_LINE + b"\n"]:
            with self.subTest(data=data[:40]):
                with self.assertRaises(ProtocolError):
                    line_protocol.decode(data)

    def test_encoding_refuses_what_cannot_be_sent(self):
        with self.assertRaises(ValueError):
            line_protocol.encode("SIGNUP", {"user": "a" * line_protocol.MAX_LINE})
        with self.assertRaises(ValueError):
            line_protocol.encode("sign up")


if __name__ == "__main__":
    unittest.main()
