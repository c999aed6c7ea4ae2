#!/usr/bin/env python3
"""The personal page in headless Chromium: the service in this process with
a scripted node signed in (real JPEGs, a hostile album name), its home page,
an album, a picture and the password form at a desktop and a phone width,
each at 96 and 144 DPI, with screenshots saved and checked for content.
The pages carry no script; the test drives them over the DevTools pipe.

Usage: personal_page_chromium.py <screenshot folder>
"""

import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "skinpak", "pages", "tests"))

import jpeg_blocks  # noqa: E402
import pages_chromium  # noqa: E402
import support  # noqa: E402
import test_personal_page as fixture  # noqa: E402

SIZES = [("desktop", 1024, 768), ("phone", 360, 640)]
SCALES = [("96dpi", 1), ("144dpi", 1.5)]


def image(seed, width, height):
    return jpeg_blocks.jpeg(width, height, lambda c, r: ((seed * 70 + c * 9) % 256, (120 + r * 11) % 256,
                                                          (seed * 40 + 90) % 256))


def respond(values):
    what = values["what"]
    if what == "image":
        seed = int(values["picture"])
        return (200, image(seed, 120, 90)) if values["size"] == "thumbnail" else (200, image(seed, 640, 480))
    if what == "cover":
        return 200, image(5, 120, 90)
    return fixture.gallery(values)


class Check:
    def __init__(self, browser, base, shots):
        self.browser = browser
        self.base = base
        self.shots = shots
        self.failures = []

    def check(self, ok, what):
        print("  %s %s" % ("ok  " if ok else "FAIL", what), flush=True)
        if not ok:
            self.failures.append(what)

    def js(self, expression):
        result = self.browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            self.check(False, "script error in %r" % expression[:60])
            return None
        return result["result"].get("value")

    def wait(self, expression, what, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.js(expression):
                return True
            time.sleep(0.05)
        self.check(False, "timed out waiting: " + what)
        return False

    def load(self, path):
        self.browser.send("Page.navigate", {"url": self.base + path})
        self.wait("document.readyState === 'complete' && location.pathname === %r" % path, "%s loads" % path)

    def page(self, name, path, texts):
        print(name, flush=True)
        for size, width, height in SIZES:
            self.browser.resize(width, height, 1)
            self.load(path)
            self.wait("Array.prototype.every.call(document.images, function (i) {"
                      " return i.complete && i.naturalWidth > 0; })", "the images of %s load" % path)
            self.check(self.js("document.scripts.length") == 0, "%s %s has no script" % (name, size))
            self.check(self.js("document.querySelectorAll('img[src=\"x\"], [onerror]').length") == 0,
                       "%s %s has no markup from names" % (name, size))
            self.check(self.js("document.documentElement.scrollWidth <= window.innerWidth"),
                       "%s fits a %d pixel wide window" % (name, width))
            body = self.js("document.body.innerText") or ""
            for text in texts:
                self.check(text in body, "%s %s shows %r" % (name, size, text))
            for label, scale in SCALES:
                self.screenshot("%s-%s-%s" % (name, size, label), width, height, scale)

    def screenshot(self, label, width, height, scale):
        self.browser.resize(width, height, scale)
        time.sleep(0.2)
        shot = self.browser.send("Page.captureScreenshot", {"format": "png"})
        data = pages_chromium.base64.b64decode(shot["data"])
        path = os.path.join(self.shots, label + ".png")
        with open(path, "wb") as f:
            f.write(data)
        w, h, rows = pages_chromium.png_pixels(data)
        self.check((w, h) == (int(width * scale), int(height * scale)), "%s has the viewport size" % label)
        colours = {}
        for row in rows[::3]:
            for pixel in row[::3]:
                colours[pixel] = colours.get(pixel, 0) + 1
        background = max(colours, key=colours.get)
        share = 1 - colours[background] / float(sum(colours.values()))
        self.check(share > 0.01 and len(colours) > 20, "%s is not blank (%.1f%% drawn)" % (label, share * 100))
        self.browser.resize(width, height, 1)

    def password(self):
        print("password form", flush=True)
        self.browser.resize(360, 640, 1)
        self.load("/c/2")
        self.check(self.js("!!document.querySelector('form input[type=password]')"), "the form asks for it")
        self.screenshot("password-phone-96dpi", 360, 640, 1)
        self.js("document.querySelector('input[name=password]').value = 'bone';"
                "document.querySelector('form').submit(); true")
        self.wait("document.readyState === 'complete' && document.body.innerText.indexOf('Dogs') >= 0",
                  "the right password shows the category's albums")
        self.screenshot("password-open-phone-144dpi", 360, 640, 1.5)

    def next_and_previous(self):
        print("previous and next", flush=True)
        self.load("/a/7/p/11")
        self.js("document.querySelector('a[rel=next]').click(); true")
        self.wait("location.pathname === '/a/7/p/12'", "next goes to the second picture")
        self.js("document.querySelector('a[rel=prev]').click(); true")
        self.wait("location.pathname === '/a/7/p/11'", "previous comes back")


def main():
    if len(sys.argv) != 2:
        pages_chromium.fail("usage: personal_page_chromium.py <screenshot folder>")
    shots = os.path.abspath(sys.argv[1])
    os.makedirs(shots, exist_ok=True)
    service = support.RunningService()
    service.accounts.create(support.signup_fields("walter", "secret-1"))
    node = support.ScriptedNode(service.node_port, "walter", "secret-1", respond)
    profile = tempfile.mkdtemp(prefix="tovemo-chromium-")
    browser = pages_chromium.Browser(profile)
    try:
        browser.open_page(1024, 768)
        check = Check(browser, "http://walter.tovemo.localhost:%d" % service.web_port, shots)
        check.page("home", "/", ["The pictures of walter", fixture.HOSTILE, "Hint: <b>dog</b>",
                                 "shown on request"])
        check.page("album", "/a/7", [fixture.HOSTILE, "3 pictures", "one", "three"])
        check.page("picture", "/a/7/p/12", ["two", "Previous", "Next", "2 of 3"])
        check.next_and_previous()
        check.password()
    finally:
        browser.close()
        node.close()
        service.close()
        shutil.rmtree(profile, ignore_errors=True)
    if check.failures:
        print("\n%d check(s) failed:" % len(check.failures))
        for failure in check.failures:
            print("  " + failure)
        sys.exit(1)
    print("all personal page checks passed; screenshots in " + shots)


if __name__ == "__main__":
    main()
