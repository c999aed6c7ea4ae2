"""The rules for the account fields the node sends; the program applies the
same rules before it sends anything."""

import datetime
import string

USER_MIN, USER_MAX = 5, 24
PASSWORD_MIN, PASSWORD_MAX = 5, 24

# Longest accepted values of the other sign-up fields, in characters.
CAPS = {"email": 254, "name": 100, "country": 8, "gender": 8, "birthday": 10}

_DIGITS = frozenset(string.digits)
_ALNUM = set(string.ascii_letters + string.digits)
_USER_CHARS = _ALNUM | {"-"}
_LOCAL_CHARS = _ALNUM | {"-", ".", "_"}
_LABEL_CHARS = _ALNUM | {"-"}


def valid_user(name):
    """5 to 24 ASCII letters, digits and "-", first and last a letter or
    digit, and not beginning "xn--": the name is a host name's label, and a
    browser shows such a label as the Unicode letters it encodes, which can
    look like another user's name."""
    return (isinstance(name, str) and USER_MIN <= len(name) <= USER_MAX
            and set(name) <= _USER_CHARS
            and name[0] in _ALNUM and name[-1] in _ALNUM
            and not name[:4].lower() == "xn--")


def user_key(name):
    """Names are unique without regard to letter case, as host names are."""
    return name.lower()


def valid_password(password):
    return isinstance(password, str) and PASSWORD_MIN <= len(password) <= PASSWORD_MAX


def valid_email(address):
    if not address or len(address) > CAPS["email"] or address[-1] not in _ALNUM:
        return False
    at = address.find("@")
    if at <= 0 or at == len(address) - 1:
        return False
    if not set(address[:at]) <= _LOCAL_CHARS:
        return False
    labels = address[at + 1:].split(".")
    return all(label and set(label) <= _LABEL_CHARS for label in labels)


def valid_birthday(text):
    if text == "":
        return True
    if len(text) != 10:
        return False
    try:
        datetime.date.fromisoformat(text)
    except ValueError:
        return False
    return True


def signup_problem(fields):
    """None when a sign-up's fields are acceptable, else the field at fault."""
    if not valid_user(fields.get("user", "")):
        return "user"
    if not valid_password(fields.get("password", "")):
        return "password"
    if not valid_email(fields.get("email", "")):
        return "email"
    for name, cap in CAPS.items():
        if len(fields.get(name, "")) > cap:
            return name
    if not valid_birthday(fields.get("birthday", "")):
        return "birthday"
    return None


def parse_number(text, low, high):
    """A number of ASCII digits from low to high, or None. (str.isdigit and
    int take other scripts' digits, and int blanks and "_" too.)"""
    if not text or len(text) > 10 or not set(text) <= _DIGITS:
        return None
    value = int(text)
    return value if low <= value <= high else None


def parse_version(text):
    """A dotted version as a tuple of numbers, or None."""
    parts = text.split(".") if text else []
    if not 1 <= len(parts) <= 4 or not all(p and len(p) <= 5 and set(p) <= _DIGITS for p in parts):
        return None
    return tuple(int(p) for p in parts)
