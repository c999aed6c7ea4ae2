"""The node server's line protocol.

A message is one line of UTF-8 ending in "\\n": a verb, then optionally one
space and fields "name=value" joined by "&". Names are lower-case letters;
values are percent-encoded (every byte outside A-Z a-z 0-9 "-._~" as %XX), so
a value can hold any text, spaces, "&", "=" and line breaks included. A line
is at most MAX_LINE bytes with its "\\n".

Client to server, on a fresh connection (one request, one answer, closed):
  SIGNUP version user password email name country gender birthday -> STATUS code
  CHECK version user                                              -> STATUS code
  PASSWORD version user old new                                   -> STATUS code
  CONTROL action ...  (test controls, only when enabled)          -> DONE count
and the session:
  SIGNIN version user password port -> ONLINE level session ping | OFFLINE code
  (ping: the milliseconds between the node's pings)
  RESUME version session port       -> ONLINE level session ping | OFFLINE code
  then PING -> PONG, SIGNOUT -> BYE (closed); the server may send KICK code
  and close, and ASK id what ... for the personal page, which the node
  answers with ANSWER id status size and that many bytes (see relay).
  A malformed request gets ERROR and is closed.
Codes are those of the program's operation and sign-in status enums; beyond
the attempt limits (see limits) SIGNUP and PASSWORD get STATUS 6 and SIGNIN
OFFLINE 7, "too many attempts"; when no password hash could start in time,
STATUS 99 and OFFLINE 99.
"""

import re

MAX_LINE = 2048

_VERB = re.compile(r"[A-Z]{2,16}\Z")
_NAME = re.compile(r"[a-z]{1,16}\Z")
_UNRESERVED = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
_HEX = "0123456789ABCDEF"


class ProtocolError(Exception):
    pass


def quote(text):
    out = []
    for byte in text.encode("utf-8"):
        if byte in _UNRESERVED:
            out.append(chr(byte))
        else:
            out.append("%" + _HEX[byte >> 4] + _HEX[byte & 15])
    return "".join(out)


def unquote(text):
    raw = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "%":
            pair = text[i + 1:i + 3]
            if len(pair) != 2 or not all(h in "0123456789abcdefABCDEF" for h in pair):
                raise ProtocolError("bad escape")
            raw.append(int(pair, 16))
            i += 3
        elif ord(c) in _UNRESERVED:
            raw.append(ord(c))
            i += 1
        else:
            raise ProtocolError("unescaped character")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise ProtocolError("not UTF-8") from error


def encode(verb, fields=None):
    if not _VERB.match(verb):
        raise ValueError(verb)
    line = verb
    if fields:
        parts = []
        for name, value in fields.items():
            if not _NAME.match(name):
                raise ValueError(name)
            parts.append(name + "=" + quote(str(value)))
        line += " " + "&".join(parts)
    data = (line + "\n").encode("ascii")
    if len(data) > MAX_LINE:
        raise ValueError("line too long")
    return data


def decode(data, limit=MAX_LINE):
    """(verb, fields) of one line, with or without its "\\n"; records inside
    an answer pass a larger limit."""
    if len(data) > limit:
        raise ProtocolError("line too long")
    if data.endswith(b"\n"):
        data = data[:-1]
    try:
        line = data.decode("ascii")
    except UnicodeDecodeError as error:
        raise ProtocolError("not ASCII") from error
    verb, sep, rest = line.partition(" ")
    if not _VERB.match(verb):
        raise ProtocolError("bad verb")
    fields = {}
    if sep:
        for part in rest.split("&"):
            name, eq, value = part.partition("=")
            if not eq or not _NAME.match(name) or name in fields:
                raise ProtocolError("bad field")
            fields[name] = unquote(value)
    return verb, fields
