"""The HTTP side of the service: the registration host's "/version" and the
web host's pages, with a personal page for every user under its own host
name (<user>.<web domain>). Both hosts are served by every HTTP port."""

import html
import http.server
import logging

from . import fields

log = logging.getLogger("tovemo.web")

_PAGES = {
    "/support": ("Support", "Questions about Tovemo are answered here."),
    "/forgotpassword": ("Forgotten password", "A new password can be asked for here."),
    "/downloads": ("Downloads", "The newest Tovemo program can be downloaded here."),
    "/": ("Tovemo", "Your pictures, on your own web address."),
}


class WebServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, accounts, sessions, service_version, web_domain):
        self.accounts = accounts
        self.sessions = sessions
        self.service_version = service_version
        self.web_domain = web_domain.lower()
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
        path = self.path.split("?", 1)[0]
        user = self._personal_user()
        if user is not None:
            status, kind, body = self._personal(user, path)
        elif path == "/version":
            body = ("[tovemo]\r\nversion=%s\r\n" % self.server.service_version).encode("ascii")
            status, kind = 200, "text/plain; charset=us-ascii"
        elif path in _PAGES:
            status, kind, body = 200, "text/html; charset=utf-8", _page(*(html.escape(t) for t in _PAGES[path]))
        else:
            status, kind, body = 404, "text/html; charset=utf-8", _page("Not found", "There is no such page.")
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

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
