"""The HTTP side of the service: the registration host's "/version" and the
web host's pages, with a personal page for every user under its own host
name (<user>.<web domain>). Both hosts are served by every HTTP port.

A connection carries one request, whose head and body must all arrive
within the request timeout. Every answer carries the security headers of
personal_page; an answer with a header that holds anything but printable
ASCII (a line break from a node, say) is not sent: the client gets a 500."""

import html
import http.server
import logging

from . import limits, personal_page

log = logging.getLogger("tovemo.web")

_PAGES = {
    "/support": ("Support", "Questions about Tovemo are answered here."),
    "/forgotpassword": ("Forgotten password", "A new password can be asked for here."),
    "/downloads": ("Downloads", "The newest Tovemo program can be downloaded here."),
    "/": ("Tovemo", "Your pictures, on your own web address."),
}


class WebServer(limits.BoundedServerMixIn, http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    busy_answer = b"HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
    log = log
    # Browsers open several connections per visitor; a short backlog drops
    # their connects and each retry costs seconds.
    request_queue_size = 128

    def __init__(self, address, accounts, sessions, service_version, web_domain, page_secret=None,
                 max_connections=limits.MAX_CONNECTIONS, request_timeout=limits.REQUEST_TIMEOUT,
                 connections_per_address=limits.CONNECTIONS_PER_ADDRESS):
        self.accounts = accounts
        self.sessions = sessions
        self.personal = personal_page.PersonalPages(accounts, sessions, page_secret)
        self.service_version = service_version
        self.web_domain = web_domain.lower()
        self.bound(max_connections, request_timeout, connections_per_address)
        super().__init__(address, _Handler)


def _error():
    return 500, "text/html; charset=utf-8", _page("Error", "The page could not be made."), []


def _page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><h1>%s</h1><p>%s</p></body></html>\n" % (title, title, body)).encode("utf-8")


def _printable(text):
    return all(" " <= c <= "~" for c in text)


class _Handler(http.server.BaseHTTPRequestHandler):
    server_version = "TovemoService/1"

    def setup(self):
        super().setup()
        self.rfile = limits.deadline_reader(self.connection, self.server.request_timeout)

    def version_string(self):
        return self.server_version

    def end_headers(self):
        for name, value in personal_page.SECURITY_HEADERS:
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        self._answer(send_body=True)

    def do_HEAD(self):
        self._answer(send_body=False)

    def do_POST(self):
        self._answer(send_body=True, method="POST")

    def _answer(self, send_body, method="GET"):
        try:
            status, kind, body, headers = self._content(method, self.path.split("?", 1)[0])
        except Exception as error:
            # A fault of ours: the client still gets an answer.
            log.warning("%s failed: %s", self.address_string(), type(error).__name__)
            status, kind, body, headers = _error()
        unsafe = [name for name, value in headers if not (_printable(name) and _printable(value))]
        if unsafe:
            log.warning("%s: an answer was not sent, its header %r holds a line break or another control",
                        self.address_string(), unsafe[0][:40])
            status, kind, body, headers = _error()
        # What is left of the request's deadline is not the answer's time.
        self.connection.settimeout(self.server.request_timeout)
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def _content(self, method, path):
        user = self._personal_user()
        if user is not None:
            answer = self.server.personal.answer(user, method, path, self.headers, self._read_body,
                                                 self.client_address[0])
            return answer.status, answer.kind, answer.body, answer.headers
        if method == "POST":
            return 405, "text/html; charset=utf-8", _page("Not allowed", "Nothing is posted here."), []
        if path == "/version":
            body = ("[tovemo]\r\nversion=%s\r\n" % self.server.service_version).encode("ascii")
            return 200, "text/plain; charset=us-ascii", body, []
        if path in _PAGES:
            return 200, "text/html; charset=utf-8", _page(*(html.escape(t) for t in _PAGES[path])), []
        return 404, "text/html; charset=utf-8", _page("Not found", "There is no such page."), []

    def _personal_user(self):
        """The user part of a Host header "<user>.<domain>[:port]", or None."""
        host = (self.headers.get("Host") or "").strip().lower()
        if host.startswith("["):
            return None
        host = host.rsplit(":", 1)[0] if ":" in host else host
        suffix = "." + self.server.web_domain
        if not host.endswith(suffix):
            return None
        return host[:-len(suffix)]

    def _read_body(self, limit):
        """The request body, at most `limit` bytes; a longer one is cut off."""
        try:
            length = int(self.headers.get("Content-Length") or "0")
        except ValueError:
            length = 0
        data = self.rfile.read(min(max(length, 0), limit)) if length > 0 else b""
        if length > limit:
            self.close_connection = True
        return data

    def log_message(self, format, *args):
        log.info("%s %s", self.address_string(), format % args)
