"""The HTTP side of the service: the registration host's "/version" and the
web host's pages, with a personal page for every user under its own host
name (<user>.<web domain>). Both hosts are served by every HTTP port."""

import html
import http.server
import logging

from . import fields, limits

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

    def __init__(self, address, accounts, sessions, service_version, web_domain,
                 max_connections=limits.MAX_CONNECTIONS, request_timeout=limits.REQUEST_TIMEOUT):
        self.accounts = accounts
        self.sessions = sessions
        self.service_version = service_version
        self.web_domain = web_domain.lower()
        self.bound(max_connections, request_timeout)
        super().__init__(address, _Handler)


def _page(title, body):
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><h1>%s</h1><p>%s</p></body></html>\n" % (title, title, body)).encode("utf-8")


class _Handler(http.server.BaseHTTPRequestHandler):
    server_version = "TovemoService/1"

    def do_GET(self):
        self._answer(send_body=True)

    def do_HEAD(self):
        self._answer(send_body=False)

    def _answer(self, send_body):
        try:
            status, kind, body = self._content(self.path.split("?", 1)[0])
        except Exception as error:
            # A fault of ours: the client still gets an answer.
            log.warning("%s failed: %s", self.address_string(), type(error).__name__)
            status, kind, body = 500, "text/html; charset=utf-8", _page("Error", "The page could not be made.")
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def _content(self, path):
        user = self._personal_user()
        if user is not None:
            return self._personal(user, path)
        if path == "/version":
            body = ("[tovemo]\r\nversion=%s\r\n" % self.server.service_version).encode("ascii")
            return 200, "text/plain; charset=us-ascii", body
        if path in _PAGES:
            return 200, "text/html; charset=utf-8", _page(*(html.escape(t) for t in _PAGES[path]))
        return 404, "text/html; charset=utf-8", _page("Not found", "There is no such page.")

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

    def _personal(self, user, path):
        name = self.server.accounts.display_name(user) if fields.valid_user(user) else None
        if name is None or path != "/":
            return 404, "text/html; charset=utf-8", _page("Not found", "There is no such page.")
        state = "online" if self.server.sessions.online(fields.user_key(user)) else "offline"
        return 200, "text/html; charset=utf-8", _page(html.escape(name), "The pictures of %s (%s)."
                                                      % (html.escape(name), state))

    def log_message(self, format, *args):
        log.info("%s %s", self.address_string(), format % args)
