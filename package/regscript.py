"""The registry rows a Windows Installer package writes for ui.dll's
registration scripts (ui/registration/*.regscript), read with the same
grammar and meaning as winkit's registrar:

  HKCR { [keep|replace] key <name> [= '<text>'] [{ ... }]  value <name> = '<text>' }

A row is (key, name, value) under HKEY_CLASSES_ROOT. What the registrar
removes on unregistration the package removes on uninstall:
  - a replace key is created on install and deleted whole on uninstall
    (name '*', no value);
  - a plain key goes with its values, and is deleted when it is left empty;
    an empty plain key is written as '*' so that it exists at all;
  - a keep key is never removed; it may hold keys but no text of its own.
"""

import re

_TOKEN = re.compile(r"\s+|#[^\n]*|(?P<punct>[{}=])|'(?P<text>(?:[^']|'')*)'|(?P<word>[A-Za-z0-9._-]+)")


class ScriptError(ValueError):
    pass


def _tokens(text):
    at = 0
    while at < len(text):
        match = _TOKEN.match(text, at)
        if not match:
            raise ScriptError("unexpected text at %r" % text[at:at + 20])
        at = match.end()
        if match.group("punct"):
            yield ("punct", match.group("punct"))
        elif match.group("text") is not None:
            yield ("text", match.group("text").replace("''", "'"))
        elif match.group("word"):
            yield ("word", match.group("word"))


def _replace(text, replacements):
    def one(match):
        name = match.group(1)
        if not name:
            return "%"
        if name not in replacements:
            raise ScriptError("no replacement for %%%s%%" % name)
        return replacements[name]
    return re.sub(r"%([^%']*)%", one, text)


class _Parser:
    def __init__(self, text, replacements):
        self.tokens = list(_tokens(text))
        self.at = 0
        self.replacements = replacements

    def next(self):
        if self.at >= len(self.tokens):
            raise ScriptError("the script ends inside a block")
        token = self.tokens[self.at]
        self.at += 1
        return token

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else (None, None)

    def expect(self, kind, value=None):
        token = self.next()
        if token[0] != kind or (value is not None and token[1] != value):
            raise ScriptError("expected %s, found %r" % (value or kind, token[1]))
        return token[1]

    def text(self):
        return _replace(self.expect("text"), self.replacements)

    def name(self):
        kind, value = self.next()
        if kind not in ("word", "text") or not value:
            raise ScriptError("expected a name, found %r" % value)
        return _replace(value, self.replacements) if kind == "text" else value

    def script(self):
        roots = []
        while self.at < len(self.tokens):
            root = self.expect("word")
            if root not in ("HKCR", "HKEY_CLASSES_ROOT"):
                raise ScriptError("only HKCR scripts are known, not %s" % root)
            self.expect("punct", "{")
            roots.extend(self.items())
        return roots

    def items(self):
        nodes = []
        while True:
            kind, word = self.next()
            if (kind, word) == ("punct", "}"):
                return nodes
            if kind != "word":
                raise ScriptError("expected key or value, found %r" % word)
            if word == "value":
                name = self.name()
                self.expect("punct", "=")
                nodes.append({"kind": "value", "name": name, "value": self.text()})
                continue
            mode = "plain"
            if word in ("keep", "replace"):
                mode, word = word, self.expect("word")
            if word != "key":
                raise ScriptError("expected key, found %r" % word)
            node = {"kind": "key", "mode": mode, "name": self.name(), "value": None, "children": []}
            if self.peek() == ("punct", "="):
                self.next()
                node["value"] = self.text()
            if self.peek() == ("punct", "{"):
                self.next()
                node["children"] = self.items()
            nodes.append(node)


def _rows(nodes, path, rows):
    for node in nodes:
        if node["kind"] == "value":
            rows.append((path, node["name"], node["value"]))
            continue
        key = path + "\\" + node["name"] if path else node["name"]
        if node["mode"] == "keep" and node["value"] is not None:
            raise ScriptError("a kept key cannot hold text the package would remove: %s" % key)
        empty = node["value"] is None and not node["children"]
        if node["mode"] == "replace" or (node["mode"] == "plain" and empty):
            rows.append((key, "*", None))
        if node["value"] is not None:
            rows.append((key, None, node["value"]))
        _rows(node["children"], key, rows)


def registry_rows(text, replacements):
    """The rows of one script, in its own order."""
    rows = []
    _rows(_Parser(text, replacements).script(), "", rows)
    return rows
