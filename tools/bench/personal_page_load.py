#!/usr/bin/env python3
"""The visitors of the personal page benchmark (run by personal_page.sh):
the first page of an album's thumbnails with a cold and a warm image cache,
then concurrent visitors, with the node's ping round trips from its log
during that load.

Usage: personal_page_load.py <web port> <user> <album id> <node log> <visitors>
"""

import http.client
import re
import statistics
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

BROWSER_CONNECTIONS = 6


def get(port, host, path):
    """(status, body, seconds) of one GET; status 0 when the request failed."""
    start = time.monotonic()
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        connection.request("GET", path, headers={"Host": host})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        status = response.status
    except OSError:
        status, body = 0, b""
    return status, body, time.monotonic() - start


def first_page(port, host, album, record):
    """Seconds until the album's first page and all its thumbnails are in,
    fetched as a browser would (six connections)."""
    start = time.monotonic()
    status, body, seconds = get(port, host, "/a/%s" % album)
    record.append((status, seconds))
    thumbnails = re.findall(r'src="(/i/[0-9]+/t)"', body.decode("utf-8", "replace"))
    with ThreadPoolExecutor(BROWSER_CONNECTIONS) as pool:
        for status, _, seconds in pool.map(lambda p: get(port, host, p), thumbnails):
            record.append((status, seconds))
    return time.monotonic() - start, len(thumbnails)


def visitor(port, host, album, record):
    """A visitor: the home page, the album's first page, a picture and its
    normal image, the album's second page."""
    for path in ("/",):
        status, _, seconds = get(port, host, path)
        record.append((status, seconds))
    first_page(port, host, album, record)
    status, body, seconds = get(port, host, "/a/%s" % album)
    record.append((status, seconds))
    pictures = re.findall(r'href="(/a/[0-9]+/p/[0-9]+)"', body.decode("utf-8", "replace"))
    if pictures:
        status, page, seconds = get(port, host, pictures[len(pictures) // 2])
        record.append((status, seconds))
        normal = re.findall(r'src="(/i/[0-9]+/n)"', page.decode("utf-8", "replace"))
        if normal:
            status, _, seconds = get(port, host, normal[0])
            record.append((status, seconds))
    status, _, seconds = get(port, host, "/a/%s/page/2" % album)
    record.append((status, seconds))


def pongs(log, offset):
    with open(log, "rb") as stream:
        stream.seek(offset)
        text = stream.read().decode("utf-8", "replace")
    return [int(ms) for ms in re.findall(r"pong after ([0-9]+) ms", text)]


def main():
    port, user, album, log, visitors = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    host = "%s.tovemo.localhost:%d" % (user, port)

    record = []
    cold, count = first_page(port, host, album, record)
    warm, _ = first_page(port, host, album, record)
    failed = [r for r in record if r[0] != 200]
    print("first page of %d thumbnails: cold %.2f s, warm %.2f s%s"
          % (count, cold, warm, "" if not failed else " (%d requests failed)" % len(failed)))

    with open(log, "rb") as stream:
        stream.seek(0, 2)
        offset = stream.tell()
    records = [[] for _ in range(visitors)]
    threads = [threading.Thread(target=visitor, args=(port, host, album, records[i])) for i in range(visitors)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - start
    time.sleep(1.5)  # the last ping of the load period
    every = [r for visit in records for r in visit]
    failures = [r for r in every if r[0] != 200]
    latencies = sorted(r[1] for r in every)
    failed_visitors = sum(1 for visit in records if any(r[0] != 200 for r in visit))
    print("%d concurrent visitors: %d requests in %.1f s, %d failed (%d visitors with a failure); "
          "request time median %.0f ms, 95th percentile %.0f ms, longest %.0f ms"
          % (visitors, len(every), elapsed, len(failures), failed_visitors,
             statistics.median(latencies) * 1000, latencies[int(len(latencies) * 0.95) - 1] * 1000,
             latencies[-1] * 1000))
    if failures:
        kinds = {}
        for status, _ in failures:
            kinds[status] = kinds.get(status, 0) + 1
        print("failed requests by status: %s" % ", ".join("%d: %d" % k for k in sorted(kinds.items())))
    round_trips = pongs(log, offset)
    if round_trips:
        print("node ping round trips during the load: %d pings, median %d ms, longest %d ms"
              % (len(round_trips), statistics.median(round_trips), max(round_trips)))
    else:
        print("node ping round trips during the load: none logged")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
