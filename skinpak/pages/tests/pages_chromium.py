#!/usr/bin/env python3
"""The view pages in a standard browser: each page of skinpak/pages is
loaded in headless Chromium with a window.external of the test's own
(fake_external.js), its func_* functions are called, the DOM is checked, and
screenshots at 96 and 144 DPI are taken and checked for content.

Chromium is driven over its DevTools protocol on a pipe (fds 3 and 4); the
pictures come from a small image server on the loopback interface that
answers the control's image URLs. Only the standard library is used.

Usage: pages_chromium.py <pages folder> <screenshot folder>
"""

import base64
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 20.0


def fail(message):
    print('FAILED: ' + message, flush=True)
    sys.exit(1)


def find_chromium():
    for name in ('chromium', 'chromium-browser'):
        path = shutil.which(name)
        if path:
            return path
    fail('Chromium is not installed: the page tests need Debian\'s "chromium" package '
         '(tools/setup.sh installs it)')


# ---- The image server ------------------------------------------------------

def bmp(width, height, colour):
    stride = (width * 3 + 3) & ~3
    row = bytes(colour[::-1]) * width + b'\0' * (stride - width * 3)
    pixels = row * height
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


class ImageServer:
    """Answers /%24local/<a|p>/<id>/<suffix>[/<w>x<h>] with a BMP whose colour
    comes from the id; records every path asked for."""

    def __init__(self):
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append(self.path)
                match = re.match(r'^/%24local/([ap])/(\d+)/([a-z0-9]+)(?:/(\d+)x(\d+))?$', self.path)
                if not match:
                    self.send_error(404)
                    return
                width, height = (int(match.group(4)), int(match.group(5))) if match.group(4) else (120, 90)
                seed = int(match.group(2))
                colour = ((seed * 71) % 200 + 30, (seed * 37) % 160 + 60, (seed * 113) % 180 + 50)
                body = bmp(min(width, 2000), min(height, 2000), colour)
                self.send_response(200)
                self.send_header('Content-Type', 'image/bmp')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.host = '127.0.0.1:%d' % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()


# ---- Chromium over the DevTools pipe ----------------------------------------

class Browser:
    def __init__(self, profile):
        executable = find_chromium()
        to_chrome = os.pipe()
        from_chrome = os.pipe()

        def child_fds():
            read_end, write_end = os.dup(to_chrome[0]), os.dup(from_chrome[1])
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        args = [executable, '--headless=new', '--remote-debugging-pipe', '--no-sandbox', '--disable-gpu',
                '--no-first-run', '--no-default-browser-check', '--disable-extensions', '--disable-sync',
                '--disable-background-networking', '--disable-component-update', '--no-proxy-server',
                '--hide-scrollbars', '--force-color-profile=srgb', '--allow-file-access-from-files',
                '--user-data-dir=' + profile, 'about:blank']
        env = dict(os.environ, TZ='UTC')
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(profile, 'chromium.log'), 'wb'),
                                        preexec_fn=child_fds, pass_fds=(3, 4), env=env)
        os.close(to_chrome[0])
        os.close(from_chrome[1])
        self.out = os.fdopen(to_chrome[1], 'wb', buffering=0)
        self.inp = os.fdopen(from_chrome[0], 'rb', buffering=0)
        self.buffer = b''
        self.next_id = 0
        self.events = []
        self.session = None
        self.lock = threading.Lock()
        self.messages = []
        self.arrived = threading.Condition(self.lock)
        threading.Thread(target=self._reader, daemon=True).start()

    def _reader(self):
        while True:
            try:
                chunk = self.inp.read(65536)
            except OSError:
                chunk = b''
            with self.lock:
                if not chunk:
                    self.messages.append(None)
                    self.arrived.notify_all()
                    return
                self.buffer += chunk
                while b'\0' in self.buffer:
                    message, self.buffer = self.buffer.split(b'\0', 1)
                    self.messages.append(json.loads(message.decode('utf-8')))
                self.arrived.notify_all()

    def take(self, predicate, timeout):
        deadline = time.time() + timeout
        with self.lock:
            while True:
                for i, message in enumerate(self.messages):
                    if message is None:
                        fail('Chromium ended (see chromium.log in the screenshot folder)')
                    if predicate(message):
                        return self.messages.pop(i)
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.arrived.wait(left)

    def send(self, method, params=None, session=True, timeout=TIMEOUT):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session and self.session:
            message['sessionId'] = self.session
        self.out.write(json.dumps(message).encode('utf-8') + b'\0')
        number = self.next_id
        reply = self.take(lambda m: m.get('id') == number, timeout)
        if reply is None:
            fail('no answer from Chromium to ' + method)
        if 'error' in reply:
            fail('%s: %s' % (method, reply['error'].get('message')))
        return reply.get('result', {})

    def wait_event(self, method, timeout=TIMEOUT):
        return self.take(lambda m: m.get('method') == method, timeout)

    def open_page(self, width, height):
        target = self.send('Target.createTarget', {'url': 'about:blank'}, session=False)['targetId']
        self.session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True},
                                 session=False)['sessionId']
        self.send('Page.enable')
        self.send('Runtime.enable')
        self.resize(width, height, 1)

    def resize(self, width, height, scale):
        self.send('Emulation.setDeviceMetricsOverride',
                  {'width': width, 'height': height, 'deviceScaleFactor': scale, 'mobile': False})

    def close(self):
        try:
            self.session = None
            self.send('Browser.close', session=False, timeout=5)
        except SystemExit:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# ---- PNG reading for the screenshot check -----------------------------------

def png_pixels(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        fail('the screenshot is not a PNG')
    at, idat = 8, b''
    width = height = channels = 0
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour not in (2, 6):
                fail('unexpected PNG kind %d/%d' % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


# ---- The checks -------------------------------------------------------------

class PageTest:
    def __init__(self, browser, images, pages, shots):
        self.browser = browser
        self.images = images
        self.pages = pages
        self.shots = shots
        self.failures = []
        self.page = ''
        with open(os.path.join(HERE, 'fake_external.js'), encoding='utf-8') as f:
            self.fake = f.read().replace('__IMAGE_HOST__', images.host)
        self.fake_script = None

    def check(self, ok, what):
        print('  %s %s' % ('ok  ' if ok else 'FAIL', what), flush=True)
        if not ok:
            self.failures.append('%s: %s' % (self.page, what))

    def equal(self, actual, expected, what):
        self.check(actual == expected, '%s (got %r, expected %r)' % (what, actual, expected))

    def js(self, expression):
        result = self.browser.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                         'awaitPromise': True})
        if 'exceptionDetails' in result:
            details = result['exceptionDetails']
            text = details.get('exception', {}).get('description') or details.get('text')
            self.check(False, 'script error in %r: %s' % (expression[:80], text))
            return None
        return result['result'].get('value')

    def load(self, name, width=420, height=320):
        self.page = name
        print('%s' % name, flush=True)
        self.browser.resize(width, height, 1)
        if self.fake_script:
            self.browser.send('Page.removeScriptToEvaluateOnNewDocument', {'identifier': self.fake_script})
        # The object is there before the page's own scripts run, as in the view.
        self.fake_script = self.browser.send('Page.addScriptToEvaluateOnNewDocument',
                                             {'source': self.fake})['identifier']
        url = 'file://' + os.path.join(self.pages, name)
        self.browser.send('Page.navigate', {'url': url})
        self.wait("document.readyState === 'complete' && !!window.__test", 'the page loads')
        self.errors_seen()

    def wait(self, expression, what, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.js(expression):
                return True
            time.sleep(0.05)
        self.check(False, 'timed out waiting: ' + what)
        return False

    def errors_seen(self):
        # Script errors that the page itself caught do not show; uncaught ones do.
        while True:
            event = self.browser.take(lambda m: m.get('method') == 'Runtime.exceptionThrown', 0)
            if event is None:
                break
            details = event['params']['exceptionDetails']
            self.check(False, 'uncaught script error: %s' % (details.get('exception', {}).get('description')
                                                                 or details.get('text')))

    def calls(self, name=None):
        calls = self.js('window.__test.calls') or []
        return [c for c in calls if name is None or c[0] == name]

    def images_loaded(self, selector):
        return self.wait("Array.prototype.every.call(document.querySelectorAll(%s), function (i) {"
                         " return i.complete && i.naturalWidth > 0; })" % json.dumps(selector),
                         'the images of %s load' % selector)

    def screenshot(self, label, width, height, scale):
        self.browser.resize(width, height, scale)
        time.sleep(0.2)
        shot = self.browser.send('Page.captureScreenshot', {'format': 'png'})
        data = base64.b64decode(shot['data'])
        path = os.path.join(self.shots, '%s-%s.png' % (os.path.splitext(self.page)[0], label))
        with open(path, 'wb') as f:
            f.write(data)
        w, h, rows = png_pixels(data)
        self.equal((w, h), (int(width * scale), int(height * scale)), 'screenshot %s has the viewport size' % label)
        colours = {}
        for row in rows[::2]:
            for pixel in row[::2]:
                colours[pixel] = colours.get(pixel, 0) + 1
        background = max(colours, key=colours.get)
        share = 1 - colours[background] / float(sum(colours.values()))
        # Text and pictures: some pixels differ from the page colour, in many shades.
        self.check(share > 0.01 and len(colours) > 20,
                   'screenshot %s is not blank (%.1f%% drawn, %d colours) %s' % (label, share * 100, len(colours), path))
        self.browser.resize(width, height, 1)

    def text(self, id):
        return self.js('(function (e) { return e ? e.textContent : null; })(document.getElementById(%s))'
                       % json.dumps(id))

    def no_markup_from_names(self, container):
        # A name that is markup made no element and ran nothing.
        self.equal(self.js('document.querySelectorAll(%s).length' % json.dumps(container + ' img[src="x"], '
                                                                                 + container + ' b')),
                   0, 'markup in names made no element')
        time.sleep(0.2)
        self.equal([c for c in self.calls('notifyAction') if c[1] == 666], [], 'markup in names ran nothing')

    # -- 10001 -----------------------------------------------------------------
    def navigator(self):
        self.load('navigator.html', 260, 240)
        self.js('func_load()')
        self.equal(self.js("Array.prototype.map.call(document.querySelectorAll('#tree .item .label'),"
                           " function (e) { return e.textContent; })"),
                   ['All pictures', 'Holiday', 'Family', '<img src=x onerror="window.external.notifyAction(666)">',
                    'Summer & sea', 'Empty'], 'the tree lists the categories with their albums in order')
        self.equal(self.js("document.querySelectorAll('#tree .category').length"), 3, 'three category rows')
        self.no_markup_from_names('#tree')
        self.equal(self.calls('notifyExpandStatus')[-1:], [['notifyExpandStatus', 2]],
                   'all open: the status says they can be collapsed')

        self.js("func_select_album('8')")
        self.equal(self.js("document.querySelector('.selected').getAttribute('data-album')"), '8',
                   'func_select_album marks the album row')
        self.equal(self.calls('notifySelChange')[-1], ['notifySelChange', 2, '8'], 'the selection is reported')
        self.js("func_select_category('0')")
        self.equal(self.js("document.querySelectorAll('.selected').length"), 1, 'one row is selected')
        self.equal(self.calls('notifySelChange')[-1], ['notifySelChange', 1, '0'], 'a category selection is reported')

        # The keyboard, as real key presses.
        for key, code in (('ArrowDown', 40), ('ArrowDown', 40)):
            for kind in ('rawKeyDown', 'keyUp'):
                self.browser.send('Input.dispatchKeyEvent', {'type': kind, 'key': key, 'code': key,
                                                             'windowsVirtualKeyCode': code})
        self.equal(self.calls('notifySelChange')[-1], ['notifySelChange', 1, '3'], 'two Down keys reach Family')

        self.js("func_expand_category('3', false)")
        self.equal(self.js("document.querySelector('[data-category=\"3\"]').nextSibling.className"),
                   'group collapsed', 'collapsing hides the albums of the category')
        self.equal(self.js("func_is_category_expanded('3')"), False, 'a collapsed category reads collapsed')
        self.equal(self.js("document.querySelector('[data-category=\"3\"] .twisty').textContent"), '+',
                   'the twisty shows that it can be opened')
        self.equal(self.calls('notifyExpandStatus')[-1], ['notifyExpandStatus', 3], 'both ways now possible')
        self.js('func_expand_all_categories(true)')
        self.equal(self.js("func_is_category_expanded('3')"), True, 'expanding all opens it again')

        self.equal(self.js("func_get_album_id(document.querySelector('[data-album=\"7\"] .label'))"), '7',
                   'the album under a label is found')
        self.equal(self.js("func_get_category_id(document.querySelector('[data-category=\"4\"]'))"), '4',
                   'the category of a row is found')
        self.equal(self.js("func_get_album_id(document.body)"), None, 'no album outside the rows')

        self.js("func_select_album('5'); func_rename()")
        self.equal(self.js("document.activeElement.tagName + ':' + document.activeElement.value"), 'INPUT:Holiday',
                   'renaming opens a field with the name')
        self.js("document.activeElement.value = 'Holiday 2026'")
        for kind in ('rawKeyDown', 'keyUp'):
            self.browser.send('Input.dispatchKeyEvent', {'type': kind, 'key': 'Enter', 'code': 'Enter',
                                                         'windowsVirtualKeyCode': 13})
        self.equal(self.js('window.__test.resources.holiday.puts'), ['name=Holiday 2026', 'commit'],
                   'Enter writes the name and commits')
        self.equal(self.js("document.querySelector('[data-album=\"5\"] .label').textContent"), 'Holiday 2026',
                   'the row shows the new name')
        self.screenshot('96dpi', 260, 240, 1)
        self.screenshot('144dpi', 260, 240, 1.5)
        self.errors_seen()

    # -- 10003 -----------------------------------------------------------------
    def album(self):
        self.load('album.html')
        self.equal(self.js("getComputedStyle(document.getElementById('none')).display"), 'block',
                   'without an album the page says so')
        self.js('func_load(window.__test.resources.holiday)')
        self.equal(self.text('name'), 'Holiday', 'the name')
        self.equal(self.text('brief'), 'Two weeks by the sea.', 'the description')
        self.equal([self.text('pictures'), self.text('shared')], ['12', '3'], 'the counts')
        self.equal(self.js("document.getElementById('cover').getAttribute('src')"),
                   'http://%s/%%24local/a/5/c1' % self.images.host, 'the large cover URL')
        self.images_loaded('#cover')
        self.check('/%24local/a/5/c1' in self.images.requests, 'the browser asked the image server for the cover')
        self.screenshot('96dpi', 420, 320, 1)
        self.screenshot('144dpi', 420, 320, 1.5)
        self.js('func_load(window.__test.resources.marked)')
        self.equal(self.text('name'), '<img src=x onerror="window.external.notifyAction(666)">',
                   'a name that is markup shows as text')
        self.no_markup_from_names('#album')
        self.js('func_load(null)')
        self.equal(self.js("getComputedStyle(document.getElementById('album')).display"), 'none',
                   'a null album hides the album')
        self.errors_seen()

    # -- 10004 -----------------------------------------------------------------
    def category(self):
        self.load('category.html')
        self.js('func_load(window.__test.resources.family)')
        self.equal(self.text('name'), 'Family', 'the name')
        self.equal(self.text('access'), 'With a password', 'the access kind')
        self.equal(self.text('count'), '2', 'the album count')
        self.equal(self.js("Array.prototype.map.call(document.querySelectorAll('#albums .album'),"
                           " function (e) { return e.textContent; })"),
                   ['<img src=x onerror="window.external.notifyAction(666)">', 'Summer & sea'],
                   'the albums by name, as text')
        self.equal(self.js("Array.prototype.map.call(document.querySelectorAll('#albums img'),"
                           " function (e) { return e.getAttribute('src'); })"),
                   ['http://%s/%%24local/a/%s/c3' % (self.images.host, i) for i in ('7', '8')], 'small cover URLs')
        self.no_markup_from_names('#albums')
        self.images_loaded('#albums img')
        self.screenshot('96dpi', 420, 320, 1)
        self.screenshot('144dpi', 420, 320, 1.5)
        self.js('func_load(window.__test.resources.empty)')
        self.equal(self.text('access'), 'Private', 'another access kind')
        self.equal(self.js("document.querySelectorAll('#albums .album').length"), 0, 'the old albums are gone')
        self.errors_seen()

    # -- 10005 and 10006 ---------------------------------------------------------
    def picture(self, name, suffix, details):
        self.load(name)
        self.equal(self.js("getComputedStyle(document.getElementById('none')).display"), 'block',
                   'without a picture the page says so')
        self.js("func_load(window.__test.picture('21'))")
        self.equal(self.text('name'), 'Harbour at dusk', 'the name')
        self.equal(self.text('share'), 'Shared', 'the share state')
        if details:
            self.equal(self.text('brief'), 'From the ferry.', 'the description')
            self.equal(self.text('file'), 'harbour.jpg', 'the file name')
            self.equal(self.text('size'), '248.4 KB', 'the file size')
            self.equal(self.text('dimensions'), '1200 \u00d7 800 pixels, JPEG', 'the dimensions and format')
            self.equal(self.text('modified'), '2026-07-14 19:05', 'the modification date')
        else:
            self.equal(self.text('dimensions'), '1200 \u00d7 800 pixels \u00b7 ', 'the dimensions')
        src = self.js("document.getElementById('image').getAttribute('src')")
        match = re.match(r'^http://%s/%%24local/p/21/%s/(\d+)x(\d+)$' % (re.escape(self.images.host), suffix), src or '')
        self.check(bool(match), 'the picture from its custom image URL (%s)' % src)
        if match:
            w, h = int(match.group(1)), int(match.group(2))
            self.check(abs(w / float(h) - 1.5) < 0.02 and w <= 420 and h <= 300, 'the size keeps the shape and fits (%dx%d)' % (w, h))
        self.images_loaded('#image')
        self.check(any(r.startswith('/%%24local/p/21/%s/' % suffix) for r in self.images.requests),
                   'the browser asked the image server for the picture')
        self.screenshot('96dpi', 420, 320 if details else 300, 1)
        self.screenshot('144dpi', 420, 320 if details else 300, 1.5)

        # The share state follows a change of the stored picture.
        window = 'window.__test'
        self.js(window + ".change('21', 'share', false)")
        self.equal(self.text('share'), 'Not shared', 'a change of the share state is shown')
        self.equal(self.calls('Repository.picture')[-1:], [['Repository.picture', '21']],
                   'the changed picture is read again from the repository')
        self.js('func_set_album_picture_type(1)')
        self.equal(self.js("getComputedStyle(document.getElementById('note')).display"), 'block',
                   'an unshared picture among the shared ones is noted')
        self.js('func_set_album_picture_type(2)')
        self.equal(self.js("getComputedStyle(document.getElementById('note')).display"), 'none',
                   'among the unshared ones it is not')
        # Opening the original goes to the container.
        self.js("document.getElementById('image').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))")
        self.equal(self.calls('notifyAction')[-1:],
                   [['notifyAction', 11, 'http://%s/%%24local/p/21/o' % self.images.host]],
                   'a double click on the picture asks to open the original')
        if details:
            self.js("document.getElementById('thumbnails').click()")
            self.equal(self.calls('notifyAction')[-1:], [['notifyAction', 503]], 'the link back to the thumbnails')

        self.js("func_load(window.__test.picture('22'))")
        self.equal(self.text('name'), '<img src=x onerror="window.external.notifyAction(666)">',
                   'a name that is markup shows as text')
        if details:
            self.equal(self.text('brief'), '<b>bold?</b>', 'so does a description')
            self.equal(self.text('size'), '900 bytes', 'a small file size')
        self.no_markup_from_names('#picture')
        self.js('func_load(null)')
        self.equal(self.js("getComputedStyle(document.getElementById('picture')).display"), 'none',
                   'a null picture hides the picture')
        self.errors_seen()


def main():
    if len(sys.argv) != 3:
        fail('usage: pages_chromium.py <pages folder> <screenshot folder>')
    pages, shots = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    profile = tempfile.mkdtemp(prefix='tovemo-chromium-')
    images = ImageServer()
    browser = Browser(profile)
    try:
        browser.open_page(420, 320)
        test = PageTest(browser, images, pages, shots)
        test.navigator()
        test.album()
        test.category()
        test.picture('picture.html', 'c1', True)
        test.picture('picture_large.html', 'c2', False)
    finally:
        browser.close()
        images.stop()
        log = os.path.join(profile, 'chromium.log')
        if os.path.exists(log):
            shutil.copy(log, os.path.join(shots, 'chromium.log'))
        shutil.rmtree(profile, ignore_errors=True)
    if test.failures:
        print('\n%d check(s) failed:' % len(test.failures))
        for failure in test.failures:
            print('  ' + failure)
        sys.exit(1)
    print('all page checks passed; screenshots in ' + shots)


if __name__ == '__main__':
    main()
