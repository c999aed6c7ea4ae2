#!/usr/bin/env python3
"""The loopback stand-in of the Tovemo network service: the registration
host's "/version", the node server and the web host with the personal pages.

Where it listens comes from tovemo-service.ini (the file the program reads);
options override it, a port of 0 takes a free one. Once listening it prints
"READY registration=<port> web=<port> node=<port>", and sends the same line
to --announce when given; it stops when that connection closes, on a stop
control, on SIGINT/SIGTERM, or when --lifetime seconds have passed.
"""

import argparse
import logging
import os
import secrets
import signal
import socket
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from tovemoservice import accounts, limits, node_server, sessions, settings, web_server  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_arguments(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--config", default=os.path.join(HERE, "tovemo-service.ini"),
                   help="the settings file (default: the one beside this script)")
    p.add_argument("--registration-port", type=int, help="HTTP port of the registration host")
    p.add_argument("--web-port", type=int, help="HTTP port of the web host")
    p.add_argument("--node-port", type=int, help="port of the node server")
    p.add_argument("--db", default=None,
                   help="account database file, or :memory: (default: tovemo-service.db beside the settings)")
    p.add_argument("--service-version", default="1.0.0", help='what "/version" announces')
    p.add_argument("--min-version", default="0", help="oldest node version served")
    p.add_argument("--ping-interval", type=float, default=30.0, help="seconds between a node's pings")
    p.add_argument("--resume-grace", type=float, default=60.0,
                   help="seconds a session whose link broke can be resumed")
    p.add_argument("--level", type=int, choices=(1, 2), help="link level for every node (default: probe)")
    p.add_argument("--stall-ms", type=int, default=0, help="delay before every node request is answered")
    p.add_argument("--lifetime", type=float, default=12 * 3600.0, help="seconds until the service stops")
    p.add_argument("--controls", action="store_true", help="accept test controls from loopback")
    p.add_argument("--announce", help="HOST:PORT to send the READY line to; its closing stops the service")
    p.add_argument("--attempt-window", type=float, default=limits.ATTEMPT_WINDOW,
                   help="seconds over which sign-in, sign-up and password attempts are counted")
    p.add_argument("--attempts-per-address", type=int, default=limits.ATTEMPTS_PER_ADDRESS,
                   help="attempts from one address within the window; more are refused")
    p.add_argument("--attempts-per-address-and-user", type=int, default=limits.ATTEMPTS_PER_ADDRESS_AND_USER,
                   help="attempts from one address for one user name within the window; more are refused")
    p.add_argument("--attempts-per-user", type=int, default=limits.ATTEMPTS_PER_USER,
                   help="attempts for one user name within the window from all addresses but those the user "
                        "signed in from rightly; more are refused")
    p.add_argument("--max-connections", type=int, default=limits.MAX_CONNECTIONS,
                   help="connections each server serves at once")
    p.add_argument("--connections-per-address", type=int, default=limits.CONNECTIONS_PER_ADDRESS,
                   help="connections each server keeps open per client address")
    p.add_argument("--request-timeout", type=float, default=limits.REQUEST_TIMEOUT,
                   help="seconds a connection has to send its whole request, and to take each answer")
    p.add_argument("--scrypt-n", type=int, default=accounts.SCRYPT_N, help=argparse.SUPPRESS)
    p.add_argument("--quiet", action="store_true", help="log warnings only")
    return p.parse_args(argv)


def _address(host):
    return socket.gethostbyname(host)


def main(argv=None):
    args = parse_arguments(argv)
    logging.basicConfig(level=logging.WARNING if args.quiet else logging.INFO,
                        format="%(asctime)s %(name)s %(message)s", stream=sys.stderr)
    conf = settings.load(args.config)
    db_path = args.db or os.path.join(os.path.dirname(os.path.abspath(args.config)), "tovemo-service.db")

    store = accounts.Accounts(db_path, scrypt_n=args.scrypt_n)
    live = sessions.Sessions(args.resume_grace)
    controls = node_server.Controls(args.min_version, args.level, args.stall_ms, args.controls)

    registration = (_address(conf.registration_host),
                    conf.registration_port if args.registration_port is None else args.registration_port)
    web = (_address(conf.web_host), conf.web_port if args.web_port is None else args.web_port)
    node = (_address(conf.registration_host), conf.node_port if args.node_port is None else args.node_port)

    attempts = limits.AttemptLimits(args.attempt_window, args.attempts_per_address, args.attempts_per_user,
                                    args.attempts_per_address_and_user)
    bounds = {"max_connections": args.max_connections, "request_timeout": args.request_timeout,
              "connections_per_address": args.connections_per_address}
    node_srv = node_server.NodeServer(node, store, live, controls, args.ping_interval, attempts, **bounds)
    secret = conf.page_secret or secrets.token_hex(32)
    http_servers = [web_server.WebServer(registration, store, live, args.service_version, conf.web_domain,
                                         secret, **bounds)]
    if web != registration:
        http_servers.append(web_server.WebServer(web, store, live, args.service_version, conf.web_domain,
                                                 secret, **bounds))
    servers = [node_srv] + http_servers
    threads = [threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
               for s in servers]
    for t in threads:
        t.start()

    web_port = http_servers[-1].server_address[1]
    ready = "READY registration=%d web=%d node=%d\n" % (http_servers[0].server_address[1], web_port,
                                                        node_srv.server_address[1])
    sys.stdout.write(ready)
    sys.stdout.flush()

    stop = node_srv.stop_requested
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    if args.announce:
        host, _, port = args.announce.rpartition(":")
        announce = socket.create_connection((host, int(port)), timeout=10)
        announce.sendall(ready.encode("ascii"))
        threading.Thread(target=_stop_at_close, args=(announce, stop), daemon=True).start()

    stop.wait(args.lifetime)
    for s in servers:
        s.shutdown()
        s.server_close()
    store.close()
    return 0


def _stop_at_close(connection, stop):
    connection.settimeout(None)
    try:
        while connection.recv(256):
            pass
    except OSError:
        pass
    stop.set()


if __name__ == "__main__":
    sys.exit(main())
