"""Accounts in SQLite. Passwords are kept only as salted scrypt hashes; no
password is ever logged or stored in the clear."""

import concurrent.futures
import hashlib
import hmac
import os
import sqlite3
import threading
import time

from . import fields

SCRYPT_N, SCRYPT_R, SCRYPT_P = 2 ** 14, 8, 1
_SALT_BYTES, _HASH_BYTES = 16, 32
# A hash takes 128 * r * n bytes (16 MiB). The hashes run on MAX_HASHES
# threads of their own; more wait up to HASH_WAIT seconds for their turn.
# (On threads of the connections, the freed memory of each stays with the
# allocator's arena of that thread: a hundred sign-ins at once kept 1.5 GiB.)
MAX_HASHES = 4
HASH_WAIT = 10.0

_SCHEMA = """
CREATE TABLE IF NOT EXISTS accounts (
  user_key TEXT PRIMARY KEY,
  user TEXT NOT NULL,
  salt BLOB NOT NULL,
  hash BLOB NOT NULL,
  scrypt_n INTEGER NOT NULL,
  scrypt_r INTEGER NOT NULL,
  scrypt_p INTEGER NOT NULL,
  email TEXT NOT NULL,
  full_name TEXT NOT NULL,
  country TEXT NOT NULL,
  gender TEXT NOT NULL,
  birthday TEXT NOT NULL,
  created REAL NOT NULL
)
"""


def _hash(password, salt, n, r, p):
    return hashlib.scrypt(password.encode("utf-8"), salt=salt, n=n, r=r, p=p,
                          maxmem=128 * r * n * 2 + 1024 * 1024, dklen=_HASH_BYTES)


class Busy(Exception):
    """No password hash could start within HASH_WAIT seconds."""


class Accounts:
    """One connection shared by the server's threads under a lock. `path`
    may be ":memory:" for an account store that lives with the process.
    Creating, verifying and changing may raise Busy."""

    def __init__(self, path, scrypt_n=SCRYPT_N, max_hashes=MAX_HASHES):
        self._lock = threading.Lock()
        self._hashing = concurrent.futures.ThreadPoolExecutor(max_hashes, thread_name_prefix="hash")
        self._n = scrypt_n
        self._db = sqlite3.connect(path, check_same_thread=False)
        with self._db:
            self._db.execute(_SCHEMA)

    def close(self):
        self._hashing.shutdown(wait=False, cancel_futures=True)
        with self._lock:
            self._db.close()

    def create(self, record):
        """Adds an account from sign-up fields already checked; False when
        the name is taken."""
        salt = os.urandom(_SALT_BYTES)
        digest = self._hash(record["password"], salt, self._n, SCRYPT_R, SCRYPT_P)
        row = (fields.user_key(record["user"]), record["user"], salt, digest, self._n, SCRYPT_R, SCRYPT_P,
               record.get("email", ""), record.get("name", ""), record.get("country", ""),
               record.get("gender", ""), record.get("birthday", ""), time.time())
        with self._lock:
            try:
                with self._db:
                    self._db.execute("INSERT INTO accounts VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", row)
            except sqlite3.IntegrityError:
                return False
        return True

    def display_name(self, user):
        """The name as it was signed up, or None when there is no such account."""
        with self._lock:
            row = self._db.execute("SELECT user FROM accounts WHERE user_key=?",
                                   (fields.user_key(user),)).fetchone()
        return row[0] if row else None

    def exists(self, user):
        return self.display_name(user) is not None

    def verify(self, user, password):
        with self._lock:
            row = self._db.execute("SELECT salt, hash, scrypt_n, scrypt_r, scrypt_p FROM accounts "
                                   "WHERE user_key=?", (fields.user_key(user),)).fetchone()
        if row is None:
            # The same work as for an account, so timing does not tell names apart.
            self._hash(password, b"\0" * _SALT_BYTES, self._n, SCRYPT_R, SCRYPT_P)
            return False
        salt, digest, n, r, p = row
        return hmac.compare_digest(self._hash(password, salt, n, r, p), digest)

    def _hash(self, password, salt, n, r, p):
        job = self._hashing.submit(_hash, password, salt, n, r, p)
        try:
            return job.result(HASH_WAIT)
        except concurrent.futures.TimeoutError:
            if job.cancel():
                raise Busy() from None
            return job.result()

    def change_password(self, user, old, new):
        """"ok", "nouser" or "badpassword"."""
        if not self.exists(user):
            return "nouser"
        if not self.verify(user, old):
            return "badpassword"
        salt = os.urandom(_SALT_BYTES)
        digest = self._hash(new, salt, self._n, SCRYPT_R, SCRYPT_P)
        with self._lock:
            with self._db:
                self._db.execute("UPDATE accounts SET salt=?, hash=?, scrypt_n=?, scrypt_r=?, scrypt_p=? "
                                 "WHERE user_key=?",
                                 (salt, digest, self._n, SCRYPT_R, SCRYPT_P, fields.user_key(user)))
        return "ok"
