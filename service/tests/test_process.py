"""The service as it is started by hand and by the program's tests."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

import support

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tovemo_service.py")


class ProcessTest(unittest.TestCase):
    def start(self, *options):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        config = os.path.join(folder.name, "tovemo-service.ini")
        with open(config, "w") as stream:
            stream.write("[service]\nregistration_port=0\nweb_port=0\nnode_port=0\nweb_domain=example.test\n")
        process = subprocess.Popen([sys.executable, SCRIPT, "--config", config, "--quiet"] + list(options),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.stop, process)
        return process, folder.name

    def stop(self, process):
        if process.poll() is None:
            process.kill()
        process.communicate(timeout=support.TIMEOUT)

    def test_announced_ports_and_stop_at_close(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(support.TIMEOUT)
        process, folder = self.start("--announce", "127.0.0.1:%d" % listener.getsockname()[1])
        announce, _ = listener.accept()
        listener.close()
        line = announce.makefile("rb").readline()
        self.assertRegex(line, rb"^READY registration=\d+ web=\d+ node=\d+\n$")
        ports = dict(part.split(b"=") for part in line.split()[1:])
        self.assertEqual(process.stdout.readline(), line)
        self.assertEqual(support.ask(int(ports[b"node"]), "CHECK", {"version": "1", "user": "alice"}),
                         ("STATUS", {"code": "0"}))
        # The account file is made beside the settings.
        self.assertTrue(os.path.exists(os.path.join(folder, "tovemo-service.db")))
        announce.close()
        self.assertEqual(process.wait(support.TIMEOUT), 0)

    def test_lifetime_is_bounded(self):
        process, _ = self.start("--lifetime", "0.5", "--db", ":memory:")
        self.assertEqual(process.wait(support.TIMEOUT), 0)

    def test_attempt_limits_are_settings(self):
        process, _ = self.start("--db", ":memory:", "--attempts-per-user", "1")
        ports = dict(part.split(b"=") for part in process.stdout.readline().split()[1:])
        node = int(ports[b"node"])
        self.assertEqual(support.ask(node, "SIGNUP", support.signup_fields("alice", "secret-1")),
                         ("STATUS", {"code": "0"}))
        self.assertEqual(support.ask(node, "PASSWORD", {"version": "1", "user": "alice", "old": "secret-1",
                                                        "new": "secret-2"}), ("STATUS", {"code": "6"}))

    def test_limits_per_address_are_settings(self):
        # Each limit in a service of its own: a client has its answer before
        # the server has closed its end, so with one connection per address
        # two requests in a row from one address would meet each other.
        process, _ = self.start("--db", ":memory:", "--attempts-per-address-and-user", "1")
        ports = dict(part.split(b"=") for part in process.stdout.readline().split()[1:])
        node = int(ports[b"node"])
        self.assertEqual(support.ask(node, "SIGNUP", support.signup_fields("alice", "secret-1")),
                         ("STATUS", {"code": "0"}))
        change = {"version": "1", "user": "alice", "old": "secret-1", "new": "secret-2"}
        self.assertEqual(support.ask(node, "PASSWORD", change), ("STATUS", {"code": "6"}))
        self.assertEqual(support.ask(node, "PASSWORD", change, "127.0.0.2"), ("STATUS", {"code": "0"}))

        process, _ = self.start("--db", ":memory:", "--connections-per-address", "1")
        ports = dict(part.split(b"=") for part in process.stdout.readline().split()[1:])
        node = int(ports[b"node"])
        # The held connection is accepted first: it was made first.
        held = support.Client(node, "127.0.0.3")
        self.addCleanup(held.close)
        self.assertEqual(support.ask(node, "CHECK", {"version": "1", "user": "bobby"}, "127.0.0.3"), ("ERROR", {}))
        self.assertEqual(support.ask(node, "CHECK", {"version": "1", "user": "bobby"}, "127.0.0.4"),
                         ("STATUS", {"code": "0"}))

    def test_stop_control(self):
        process, _ = self.start("--controls", "--db", ":memory:")
        ports = dict(part.split(b"=") for part in process.stdout.readline().split()[1:])
        self.assertEqual(support.control(int(ports[b"node"]), action="stop"), ("DONE", {"count": "1"}))
        self.assertEqual(process.wait(support.TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
