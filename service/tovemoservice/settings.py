"""The settings file shared with the program (tovemo-service.ini)."""

import configparser

DEFAULTS = {
    "registration_host": "127.0.0.1",
    "registration_port": "80",
    "node_port": "81",
    "web_host": "127.0.0.1",
    "web_port": "80",
    "web_domain": "tovemo.localhost",
    # Signs the personal pages' password cookies; empty: a new one every run.
    "page_secret": "",
}


class Settings:
    def __init__(self, values):
        self.registration_host = values["registration_host"]
        self.registration_port = _port(values, "registration_port")
        self.node_port = _port(values, "node_port")
        self.web_host = values["web_host"]
        self.web_port = _port(values, "web_port")
        self.web_domain = values["web_domain"]
        self.page_secret = values["page_secret"]


def _port(values, name):
    port = int(values[name])
    if not 0 <= port < 65536:
        raise ValueError("%s out of range" % name)
    return port


def load(path):
    parser = configparser.ConfigParser(interpolation=None)
    values = dict(DEFAULTS)
    if path is not None:
        with open(path, encoding="utf-8") as stream:
            parser.read_file(stream)
        if parser.has_section("service"):
            values.update(parser["service"])
    return Settings(values)
