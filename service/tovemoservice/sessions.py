"""Signed-in sessions: at most one per user. A session whose link is lost
stays resumable for a grace time; a kick ends it with a code."""

import secrets
import socket
import threading
import time

from . import line_protocol, relay


class Session:
    def __init__(self, user_key, user, level):
        self.id = secrets.token_hex(16)
        self.user_key = user_key
        self.user = user
        self.level = level
        self.connection = None   # the socket while the link is up
        self.lost_at = None      # when the link went down
        self.ended = False
        self.kick_code = None
        self._send_lock = threading.Lock()
        self.relay = relay.Relay(self)  # the personal page's requests to the node

    def send(self, data):
        """Sends on the current link; False when there is none or it fails."""
        with self._send_lock:
            connection = self.connection
            if connection is None:
                return False
            try:
                connection.sendall(data)
                return True
            except OSError:
                return False

    def close_link(self):
        connection = self.connection
        if connection is not None:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Sessions:
    def __init__(self, resume_grace):
        self._lock = threading.Lock()
        self._by_user = {}
        self._by_id = {}
        self._grace = resume_grace

    def start(self, user_key, user, level, connection):
        """A new session on `connection`; an older session of the same user
        is kicked as signed in elsewhere (bad session)."""
        session = Session(user_key, user, level)
        session.connection = connection
        with self._lock:
            old = self._by_user.get(user_key)
            if old is not None:
                self._end_locked(old)
            self._by_user[user_key] = session
            self._by_id[session.id] = session
        if old is not None:
            self._kick(old, 5)
        return session

    def resume(self, session_id, connection):
        """The session again on a new link, or None when it is unknown,
        still linked, ended or past its grace time."""
        with self._lock:
            self._expire_locked()
            session = self._by_id.get(session_id)
            if session is None or session.connection is not None:
                return None
            session.connection = connection
            session.lost_at = None
            return session

    def link_lost(self, session, connection):
        with self._lock:
            if session.connection is connection:
                session.connection = None
                session.lost_at = time.monotonic()

    def end(self, session):
        with self._lock:
            self._end_locked(session)

    def online(self, user_key):
        return self.linked(user_key) is not None

    def linked(self, user_key):
        """The user's session while its link is up, else None."""
        with self._lock:
            self._expire_locked()
            session = self._by_user.get(user_key)
            return session if session is not None and session.connection is not None else None

    def kick(self, user_key, code):
        with self._lock:
            session = self._by_user.get(user_key)
            if session is None:
                return 0
            self._end_locked(session)
        self._kick(session, code)
        return 1

    def drop(self, user_key):
        """Breaks the user's link without a word; the session stays resumable."""
        with self._lock:
            session = self._by_user.get(user_key)
        if session is None or session.connection is None:
            return 0
        session.close_link()
        return 1

    def _kick(self, session, code):
        session.kick_code = code
        session.send(line_protocol.encode("KICK", {"code": code}))
        session.close_link()

    def _end_locked(self, session):
        session.ended = True
        if self._by_user.get(session.user_key) is session:
            del self._by_user[session.user_key]
        self._by_id.pop(session.id, None)

    def _expire_locked(self):
        now = time.monotonic()
        for session in list(self._by_id.values()):
            if session.lost_at is not None and now - session.lost_at > self._grace:
                self._end_locked(session)
