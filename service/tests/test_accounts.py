import os
import sqlite3
import tempfile
import unittest

import support
from tovemoservice import accounts, fields


class AccountsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "accounts.db")
        self.store = accounts.Accounts(self.path, scrypt_n=support.FAST_SCRYPT_N)

    def tearDown(self):
        self.store.close()
        self.folder.cleanup()

    def test_names_are_unique_in_any_letter_case(self):
        self.assertTrue(self.store.create(support.signup_fields("Alice-1")))
        self.assertFalse(self.store.create(support.signup_fields("aLICE-1", "other-password")))
        self.assertEqual(self.store.display_name("ALICE-1"), "Alice-1")
        self.assertIsNone(self.store.display_name("bobby"))

    def test_password_verification_and_change(self):
        self.store.create(support.signup_fields("alice", "first-pass"))
        self.assertTrue(self.store.verify("alice", "first-pass"))
        self.assertFalse(self.store.verify("alice", "First-pass"))
        self.assertFalse(self.store.verify("nobody", "first-pass"))
        self.assertEqual(self.store.change_password("alice", "wrong-pass", "second-pass"), "badpassword")
        self.assertEqual(self.store.change_password("nobody", "first-pass", "second-pass"), "nouser")
        self.assertEqual(self.store.change_password("alice", "first-pass", "second-pass"), "ok")
        self.assertFalse(self.store.verify("alice", "first-pass"))
        self.assertTrue(self.store.verify("alice", "second-pass"))

    def test_only_salted_scrypt_hashes_are_stored(self):
        self.store.create(support.signup_fields("alice", "same-secret"))
        self.store.create(support.signup_fields("bobby", "same-secret"))
        self.store.change_password("bobby", "same-secret", "later-secret")
        self.store.close()
        with open(self.path, "rb") as stream:
            content = stream.read()
        for secret in (b"same-secret", b"later-secret"):
            self.assertNotIn(secret, content)
        db = sqlite3.connect(self.path)
        rows = db.execute("SELECT user, salt, hash, scrypt_n, scrypt_r, scrypt_p FROM accounts").fetchall()
        db.close()
        self.assertEqual(len(rows), 2)
        salts = {row[1] for row in rows}
        self.assertEqual(len(salts), 2)
        for user, salt, digest, n, r, p in rows:
            self.assertEqual(len(salt), 16)
            password = "same-secret" if user == "alice" else "later-secret"
            expected = accounts._hash(password, salt, n, r, p)
            self.assertEqual(digest, expected)
        self.store = accounts.Accounts(self.path, scrypt_n=support.FAST_SCRYPT_N)


class FieldRulesTest(unittest.TestCase):
    def test_user_names(self):
        for name, ok in [("alice", True), ("a1-b2", True), ("abcd", False), ("a" * 24, True), ("a" * 25, False),
                         ("-alice", False), ("alice-", False), ("ali_ce", False), ("alïce", False), ("", False),
                         # A host name label in its ASCII form shows as other letters.
                         ("xn--80ak6aa92e", False), ("XN--alice", False), ("xn-alice", True), ("axn--alice", True)]:
            with self.subTest(name=name):
                self.assertEqual(fields.valid_user(name), ok)

    def test_passwords(self):
        for password, ok in [("abcd", False), ("abcde", True), (" a b ", True), ("x" * 24, True),
                             ("x" * 25, False), ("ääääää", True)]:
            with self.subTest(password=password):
                self.assertEqual(fields.valid_password(password), ok)

    def test_email_addresses(self):
        for address, ok in [("a@b", True), ("a.b_c-d@ex-ample.org", True), ("@b.org", False), ("a@", False),
                            ("a@.org", False), ("a@b..org", False), ("a b@c.org", False), ("a@b.org.", False),
                            ("a@b_c.org", False), ("", False)]:
            with self.subTest(address=address):
                self.assertEqual(fields.valid_email(address), ok)

    def test_sign_up_fields(self):
        self.assertIsNone(fields.signup_problem(support.signup_fields()))
        for name, value in [("email", "x"), ("name", "n" * 101), ("country", "c" * 9), ("gender", "g" * 9),
                            ("birthday", "1980-13-01"), ("birthday", "yesterday")]:
            with self.subTest(field=name):
                self.assertEqual(fields.signup_problem(support.signup_fields(**{name: value})), name)
        self.assertIsNone(fields.signup_problem(support.signup_fields(birthday="", country="", gender="")))

    def test_versions(self):
        self.assertEqual(fields.parse_version("1.2.30"), (1, 2, 30))
        for text in ["", "1..2", "a.b", "1.2.3.4.5", "-1"]:
            self.assertIsNone(fields.parse_version(text))


if __name__ == "__main__":
    unittest.main()
