#!/usr/bin/env python3
# tests/e2e/dns_stub.py — a DNS responder for a test network namespace: answers every UDP query
# on 127.0.0.1:53 with NXDOMAIN (RFC 1035, RCODE 3) and logs the names asked, one per line.
# Usage: dns_stub.py LOGFILE READYFILE
import socket
import sys

log_path, ready_path = sys.argv[1], sys.argv[2]
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 53))
with open(ready_path, "w") as ready:
    ready.write("ready\n")


def question_name(packet):
    labels, at = [], 12
    while at < len(packet) and packet[at] != 0:
        length = packet[at]
        labels.append(packet[at + 1:at + 1 + length].decode("ascii", "replace"))
        at += 1 + length
    return ".".join(labels), at + 5  # the name's end, then QTYPE and QCLASS


while True:
    packet, peer = sock.recvfrom(512)
    if len(packet) < 12:
        continue
    name, question_end = question_name(packet)
    with open(log_path, "a") as log:
        log.write(name + "\n")
    # Same id; QR=1, opcode and RD copied, RA=1, RCODE=3; the question echoed, no answers.
    flags = 0x8000 | (packet[2] << 8 & 0x7900) | 0x0080 | 3
    reply = packet[0:2] + bytes([flags >> 8, flags & 0xFF]) + b"\x00\x01\x00\x00\x00\x00\x00\x00" + packet[12:question_end]
    sock.sendto(reply, peer)
