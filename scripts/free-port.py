#!/usr/bin/env python3
"""Print a TCP port that is free on every address and lies outside the
kernel's ephemeral range.

A port taken from bind(0) lies inside that range, so between this script
closing it and the program listening on it, any test's outgoing connection
may be given it as its source port and the listen fails with "Address already
in use". Ports below the range are handed out only to those who ask for them
by number.
"""
import random
import socket

try:
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
except (OSError, ValueError, IndexError):
    low = 32768
low = max(low, 2048)

for _ in range(200):
    port = random.randrange(1024, low)
    with socket.socket() as s:
        try:
            s.bind(("0.0.0.0", port))
        except OSError:
            continue
    print(port)
    break
else:
    raise SystemExit("no free port below the ephemeral range")
