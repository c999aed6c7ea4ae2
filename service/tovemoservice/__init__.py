"""A loopback stand-in of the Tovemo network service."""
