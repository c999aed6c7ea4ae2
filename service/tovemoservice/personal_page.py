"""A user's personal page at http://<user>.<web domain>/, shown from what
the user's signed-in node answers (see relay): nothing of it is kept here.

  /                 the listed categories, a public one with its albums
  /c/<id>           a category: its albums, or the password form (POST)
  /a/<id>           an album's shared pictures as thumbnails, PAGE_SIZE a
                    page; /a/<id>/page/<n> the n-th page
  /a/<id>/p/<id>    one picture at normal size, with previous and next
  /a/<id>/cover     the album's cover, /i/<id>/t and /i/<id>/n a picture's
                    thumbnail and normal image (JPEG)

A right category password gives the browser a cookie for that category:
the node's unlock token (which only the node can make and check, and which
ends when the password changes or it expires), signed by the service too.
The token goes back to the node with every request. At most
TRIES_PER_MINUTE tries a minute per address and category; the node has a
limit of its own. Every text of the user's is inserted escaped."""

import base64
import hashlib
import hmac
import html
import logging
import re
import secrets
import threading
import time
import urllib.parse

from . import fields, limits, line_protocol
from .line_protocol import ProtocolError
from .relay import RelayError

log = logging.getLogger("tovemo.page")

TRIES_PER_MINUTE = 5
COOKIE_SECONDS = 2 * 3600
MAX_FORM = 1024
PAGE_SIZE = 48
MAX_PASSWORD = 256

_ID = r"([0-9]{1,18})"
# The node's unlock token: its expiry in seconds since 1970 and its HMAC.
_TOKEN = re.compile(r"([0-9]{1,12})\.[0-9a-f]{64}\Z")
_ROUTES = [(re.compile(pattern + r"\Z"), name) for pattern, name in (
    (r"/", "home"),
    (r"/c/" + _ID, "category"),
    (r"/a/" + _ID, "album"),
    (r"/a/" + _ID + r"/page/" + _ID, "album"),
    (r"/a/" + _ID + r"/p/" + _ID, "picture"),
    (r"/a/" + _ID + r"/cover", "cover"),
    (r"/i/" + _ID + r"/([tn])", "image"),
)]

_HTML = "text/html; charset=utf-8"
_STYLE = """
body{font-family:sans-serif;margin:0 auto;padding:0 12px 24px;max-width:960px;line-height:1.4;color:#222}
h1{font-size:1.6em;margin:16px 0 8px}h2{font-size:1.25em;margin:20px 0 4px}
a{color:#1558b0}p{margin:4px 0}.note{color:#555}
.grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(132px,1fr));gap:12px;margin:8px 0}
.grid a,.grid div{display:block;text-decoration:none;overflow-wrap:anywhere}
.grid img{display:block;width:120px;height:120px;object-fit:contain;background:#eee;margin-bottom:4px}
.picture img{display:block;max-width:100%;height:auto;margin:8px 0}
nav{margin:8px 0}nav a{margin-right:16px}
form{margin:8px 0}input{font-size:1em;padding:4px;max-width:100%}
"""


# No script, no frames, no plug-ins; images and forms of this host only, and
# the page's own style, by its hash.
SECURITY_HEADERS = (
    ("X-Content-Type-Options", "nosniff"),
    ("Content-Security-Policy",
     "default-src 'none'; img-src 'self'; style-src 'sha256-%s'; form-action 'self'; "
     "frame-ancestors 'none'; base-uri 'none'"
     % base64.b64encode(hashlib.sha256(_STYLE.encode("utf-8")).digest()).decode("ascii")),
    ("Referrer-Policy", "no-referrer"),
)


def _e(text):
    return html.escape(str(text), quote=True)


def _document(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>%s</title><style>%s</style></head><body>%s</body></html>\n"
            % (_e(title), _STYLE, body)).encode("utf-8")


class Answer:
    def __init__(self, status, body, kind=_HTML, headers=()):
        self.status = status
        self.body = body
        self.kind = kind
        self.headers = list(headers)


def _id(record, name="id"):
    """A record's id as a number: what the node sends goes into URLs and
    headers only so. Anything else is a malformed answer (ValueError)."""
    text = record[name]
    if not re.fullmatch(r"[0-9]{1,18}", text):
        raise ValueError("an id that is no number")
    return int(text)


def _records(body):
    """The records of a listing answer: (verb, fields) per line."""
    out = []
    for line in body.split(b"\n"):
        if line:
            out.append(line_protocol.decode(line, limit=len(line)))
    return out


class _Tries:
    """Password tries per (address, user, category) in the last minute, kept
    in the order they came and dropped as they pass out of the minute."""

    def __init__(self, per_minute):
        self._lock = threading.Lock()
        self._per_minute = per_minute
        self._counts = limits.SlidingCounts(60.0)

    def allow(self, key):
        now = time.monotonic()
        with self._lock:
            self._counts.expire(now)
            if self._counts.count(key) >= self._per_minute:
                return False
            self._counts.add(key, now)
            return True


class PersonalPages:
    def __init__(self, accounts, sessions, secret=None):
        self._accounts = accounts
        self._sessions = sessions
        self._secret = (secret or secrets.token_hex(32)).encode("utf-8")
        self._tries = _Tries(TRIES_PER_MINUTE)

    # -- the entry point

    def answer(self, user, method, path, headers, read_body, address):
        """The Answer for one request to a personal host. `read_body(limit)`
        gives the request body. No exception leaves it."""
        try:
            return self._answer(user, method, path, headers, read_body, address)
        except Exception:  # the service stays up whatever a node or a visitor sends
            log.exception("the personal page of %r failed", user)
            return Answer(500, _document("Not available", "<h1>Not available</h1><p>This page cannot be "
                                                          "shown just now.</p>"))

    def _answer(self, user, method, path, headers, read_body, address):
        name = self._accounts.display_name(user) if fields.valid_user(user) else None
        if name is None:
            return self.not_found()
        route, ids = None, ()
        for pattern, candidate in _ROUTES:
            match = pattern.match(path)
            if match:
                route, ids = candidate, tuple(int(i) if i.isdigit() else i for i in match.groups())
                break
        if route is None or (method == "POST" and route != "category"):
            return self.not_found()
        key = fields.user_key(user)
        visit = _Visit(self, key, name, headers, address)
        try:
            if method == "POST":
                return visit.password(ids[0], read_body(MAX_FORM))
            return getattr(visit, route)(*ids)
        except RelayError as error:
            return visit.unreachable(error.reason, route in ("cover", "image"))
        except (ProtocolError, ValueError, KeyError, IndexError) as error:
            log.warning("a malformed answer from the node of %s: %s", name, error)
            return visit.unreachable("lost", route in ("cover", "image"))

    # -- cookies

    def cookie_value(self, user_key, category, token):
        message = ("%s:%d:%s" % (user_key, category, token)).encode("utf-8")
        return "%s.%s" % (token, hmac.new(self._secret, message, hashlib.sha256).hexdigest())

    def unlocked(self, user_key, cookie_header):
        """{category: the node's token} for the browser's valid, unexpired cookies."""
        found = {}
        now = int(time.time())
        for part in (cookie_header or "").split(";"):
            cookie_name, _, value = part.strip().partition("=")
            if not re.fullmatch(r"c[0-9]{1,18}", cookie_name):
                continue
            category = int(cookie_name[1:])
            token = value.rpartition(".")[0]
            shape = _TOKEN.match(token) if token.isascii() else None
            if not shape or int(shape.group(1)) < now:
                continue
            if hmac.compare_digest(self.cookie_value(user_key, category, token).encode("ascii"),
                                   value.encode("utf-8", "replace")):
                found[category] = token
        return found

    def not_found(self):
        return Answer(404, _document("Not found", "<h1>Not found</h1><p>There is no such page.</p>"))


class _Visit:
    """One visitor's request to one user's personal page."""

    def __init__(self, pages, user_key, name, headers, address):
        self._pages = pages
        self._key = user_key
        self._name = name
        self._headers = headers
        self._address = address
        self._unlocked = pages.unlocked(user_key, headers.get("Cookie"))

    def _ask(self, what, values=None):
        session = self._pages._sessions.linked(self._key)
        if session is None:
            raise RelayError("offline")
        values = dict(values or {})
        if what != "password":
            values["unlocked"] = ",".join("%d:%s" % (c, self._unlocked[c]) for c in sorted(self._unlocked))
        return session.relay.ask(what, values)

    def _page(self, status, title, body, headers=(), home=False):
        top = "" if home else "<nav><a href=\"/\">The pictures of %s</a></nav>" % _e(self._name)
        return Answer(status, _document(title, top + body), headers=headers)

    def _missing(self):
        # One page for everything a visitor may not see, whatever it is.
        return self._pages.not_found()

    def unreachable(self, reason, image):
        title = "The pictures of %s" % self._name
        texts = {
            "offline": (200, "The pictures of %s cannot be reached now: %s is offline. "
                             "Please try again later."),
            "signedout": (503, "%s signed out while this page was loading, so the pictures cannot be "
                               "reached now. Please try again later."),
            "lost": (503, "The connection to the pictures of %s broke while this page was loading. "
                          "Please try again in a moment."),
            "timeout": (504, "The pictures of %s did not arrive in time. Please try again in a moment."),
            "busy": (503, "The pictures of %s have many visitors just now. Please try again in a moment."),
        }
        status, text = texts.get(reason, texts["lost"])
        if image:
            return Answer(503 if status == 200 else status, b"", kind="text/plain; charset=us-ascii")
        count = text.count("%s")
        return self._page(status, title, "<h1>%s</h1><p class=\"note\">%s</p>"
                          % (_e(title), _e(text % ((self._name,) * count))))

    # -- pages

    def home(self):
        status, body = self._ask("home")
        if status != 200:
            return self._failed(status)
        parts = ["<h1>The pictures of %s</h1>" % _e(self._name)]
        records = _records(body)
        if not records:
            parts.append("<p class=\"note\">Nothing is shared yet.</p>")
        i = 0
        while i < len(records):
            verb, category = records[i]
            i += 1
            albums = []
            while i < len(records) and records[i][0] == "ALBUM":
                albums.append(records[i][1])
                i += 1
            if verb == "CATEGORY":
                parts.append(self._category_section(category, albums, link=True))
        return self._page(200, "The pictures of %s" % self._name, "".join(parts), home=True)

    def category(self, category_id):
        status, body = self._ask("category", {"category": category_id})
        if status == 401:
            return self._password_form(_records(body)[0][1], 200)
        if status != 200:
            return self._failed(status)
        records = _records(body)
        category = records[0][1]
        albums = [r[1] for r in records[1:] if r[0] == "ALBUM"]
        return self._page(200, category["name"], "<h1>%s</h1>" % _e(category["name"])
                          + self._category_section(category, albums, link=False, heading=False))

    def password(self, category_id, form):
        values = urllib.parse.parse_qs(form.decode("utf-8", "replace"), max_num_fields=4)
        given = values.get("password", [""])[0]
        if not self._pages._tries.allow((self._address, self._key, category_id)):
            return self._too_many(category_id)
        status, body = (403, b"") if not given or len(given) > MAX_PASSWORD else \
            self._ask("password", {"category": category_id, "password": given})
        if status == 200:
            verb, unlock = _records(body)[0]
            token = unlock.get("token", "")
            if verb != "UNLOCK" or not _TOKEN.match(token) or not unlock.get("seconds", "").isdigit():
                raise ValueError("a right password without an unlock token")
            seconds = min(int(unlock["seconds"]), COOKIE_SECONDS)
            cookie = "c%d=%s; Max-Age=%d; Path=/; HttpOnly; SameSite=Lax" % (
                category_id, self._pages.cookie_value(self._key, category_id, token), seconds)
            return Answer(303, b"", headers=[("Location", "/c/%d" % category_id), ("Set-Cookie", cookie)])
        if status == 429:
            return self._too_many(category_id)
        if status == 403:
            status, body = self._ask("category", {"category": category_id})
            if status == 401:
                return self._password_form(_records(body)[0][1], 403, wrong=True)
        return self._failed(status)

    def _too_many(self, category_id):
        return self._page(429, "Too many tries", "<h1>Too many tries</h1><p class=\"note\">Too many "
                          "passwords were tried for this category. Please wait a minute and try again."
                          "</p><p><a href=\"/c/%d\">Back</a></p>" % category_id,
                          headers=[("Retry-After", "60")])

    def album(self, album_id, page=1):
        got = self._album(album_id)
        if isinstance(got, Answer):
            return got
        category, album, pictures = got
        pages = (len(pictures) + PAGE_SIZE - 1) // PAGE_SIZE
        if not 1 <= page <= pages:
            return self._missing()
        shown = pictures[(page - 1) * PAGE_SIZE:page * PAGE_SIZE]
        cells = "".join("<a href=\"/a/%d/p/%d\"><img src=\"/i/%d/t\" alt=\"%s\"><span>%s</span></a>"
                        % (album_id, _id(p), _id(p), _e(p["name"]), _e(p["name"])) for p in shown)
        links = []
        if pages > 1:
            if page > 1:
                links.append("<a href=\"%s\" rel=\"prev\">Previous page</a>" % _album_page(album_id, page - 1))
            links.append("<span class=\"note\">Page %d of %d</span>" % (page, pages))
            if page < pages:
                links.append("<a href=\"%s\" rel=\"next\">Next page</a>" % _album_page(album_id, page + 1))
        turn = "<nav>%s</nav>" % " ".join(links) if links else ""
        body = ("<nav><a href=\"/c/%d\">%s</a></nav><h1>%s</h1>%s<p class=\"note\">%s</p>"
                "<div class=\"grid\">%s</div>%s"
                % (_id(category), _e(category["name"]), _e(album["name"]), self._brief(album),
                   _e(_count(len(pictures))), cells, turn))
        return self._page(200, album["name"], body)

    def picture(self, album_id, picture_id):
        got = self._album(album_id)
        if isinstance(got, Answer):
            return got
        _, album, pictures = got
        ids = [_id(p) for p in pictures]
        if picture_id not in ids:
            return self._missing()
        at = ids.index(picture_id)
        shown = pictures[at]
        links = ["<a href=\"%s\">%s</a>" % (_album_page(album_id, at // PAGE_SIZE + 1), _e(album["name"]))]
        if at > 0:
            links.append("<a href=\"/a/%d/p/%d\" rel=\"prev\">Previous</a>" % (album_id, ids[at - 1]))
        if at + 1 < len(ids):
            links.append("<a href=\"/a/%d/p/%d\" rel=\"next\">Next</a>" % (album_id, ids[at + 1]))
        body = ("<nav>%s</nav><div class=\"picture\"><h1>%s</h1><img src=\"/i/%d/n\" alt=\"%s\" width=\"%s\" "
                "height=\"%s\"><p class=\"note\">%d of %d</p></div>"
                % (" ".join(links), _e(shown["name"]), ids[at], _e(shown["name"]),
                   _e(shown.get("width", "")), _e(shown.get("height", "")), at + 1, len(ids)))
        return self._page(200, shown["name"], body)

    def cover(self, album_id):
        return self._image(self._ask("cover", {"album": album_id}))

    def image(self, picture_id, size):
        return self._image(self._ask("image", {"picture": picture_id,
                                               "size": "thumbnail" if size == "t" else "normal"}))

    # -- pieces

    def _album(self, album_id):
        """(category, album, pictures), or the Answer to give instead."""
        status, body = self._ask("album", {"album": album_id})
        if status == 401:
            category = _records(body)[0][1]
            return Answer(303, b"", headers=[("Location", "/c/%d" % _id(category))])
        if status != 200:
            return self._failed(status)
        records = _records(body)
        category = records[0][1]
        album = records[1][1]
        return category, album, [r[1] for r in records[2:] if r[0] == "PICTURE"]

    def _image(self, answer):
        status, body = answer
        if status == 200 and body[:2] == b"\xff\xd8":
            return Answer(200, body, kind="image/jpeg")
        if status in (400, 401, 404):
            return self._missing()
        return Answer(502, b"", kind="text/plain; charset=us-ascii")

    def _failed(self, status):
        if status in (400, 401, 403, 404):
            return self._missing()
        if status == 503:
            return self.unreachable("busy", False)
        return self._page(502, "Not available", "<h1>Not available</h1><p class=\"note\">This page cannot be "
                          "shown just now. Please try again later.</p>")

    def _brief(self, record):
        brief = record.get("brief", "")
        return "<p>%s</p>" % _e(brief) if brief else ""

    def _category_section(self, category, albums, link, heading=True):
        name = _e(category["name"])
        parts = []
        if heading:
            parts.append("<h2>%s</h2>" % ("<a href=\"/c/%d\">%s</a>" % (_id(category), name) if link else name))
        parts.append(self._brief(category))
        access = category.get("access")
        if access == "2" and link:
            hint = category.get("hint", "")
            parts.append("<p class=\"note\">This category is protected by a password.%s</p>"
                         % (" Hint: %s" % _e(hint) if hint else ""))
            if link:
                parts.append("<p><a href=\"/c/%d\">Enter the password</a></p>" % _id(category))
        elif access == "4":
            parts.append("<p class=\"note\">The pictures of this category are shown on request.</p>")
        elif not albums:
            parts.append("<p class=\"note\">Nothing is shared here yet.</p>")
        else:
            cells = "".join("<div><a href=\"/a/%d\"><img src=\"/a/%d/cover\" alt=\"\">%s</a>%s"
                            "<p class=\"note\">%s</p></div>"
                            % (_id(a), _id(a), _e(a["name"]),
                               "<p>%s</p>" % _e(a["brief"]) if a.get("brief") else "",
                               _e(_count(int(a.get("count", "0"))))) for a in albums)
            parts.append("<div class=\"grid\">%s</div>" % cells)
        return "<section>%s</section>" % "".join(parts)

    def _password_form(self, category, status, wrong=False):
        hint = category.get("hint", "")
        body = ("<h1>%s</h1>%s<p class=\"note\">This category is protected by a password.%s</p>%s"
                "<form method=\"post\" action=\"/c/%d\"><label>Password <input type=\"password\" "
                "name=\"password\" maxlength=\"%d\" autocomplete=\"off\" required></label> "
                "<button type=\"submit\">Show the pictures</button></form>"
                % (_e(category["name"]), self._brief(category), " Hint: %s" % _e(hint) if hint else "",
                   "<p><strong>That password is not right.</strong></p>" if wrong else "",
                   _id(category), MAX_PASSWORD))
        return self._page(status, category["name"], body)


def _album_page(album_id, page):
    return "/a/%d" % album_id if page == 1 else "/a/%d/page/%d" % (album_id, page)


def _count(n):
    return "1 picture" if n == 1 else "%d pictures" % n
