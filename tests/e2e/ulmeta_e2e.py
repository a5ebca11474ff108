#!/usr/bin/env python3
"""Helpers of the end-to-end scripts: the fake provider and maker web servers (one HTTP server
answering every host name, recording each request), and the accounts file "Ulmeta.dat" written
and read in its format-4 byte layout (little-endian, field by field)."""
import argparse
import http.server
import json
import os
import socketserver
import struct
import sys
import threading
import time

SIGNATURE = b"Ulmeta"
SETTINGS_SIZE = 416
RECORD_SIZE = 832

# A reply that carries a confirming marker of every provider row, so any account confirms.
CONFIRMING_BODY = ("good nochg status=1 NOERROR STATUS:OK RETURN4 now points to : done "
                   "Congratulations! Response_Code=101 has been updated to point\r\n")


def ip_number(text):
    a, b, c, d = (int(x) for x in text.split("."))
    return (a << 24) | (b << 16) | (c << 8) | d


def ip_text(number):
    return ".".join(str((number >> s) & 255) for s in (24, 16, 8, 0))


def put_text(block, offset, size, text):
    data = text.encode("latin-1")[: size - 1]
    block[offset:offset + len(data)] = data


def get_text(block, offset, size):
    raw = bytes(block[offset:offset + size])
    return raw.split(b"\0", 1)[0].decode("latin-1")


def write_accounts(args):
    settings = bytearray(SETTINGS_SIZE)
    fields = [(0, args.method), (8, args.interval), (12, 1), (24, args.first_run), (132, 1),
              (136, args.minimize_to_tray), (404, 1), (408, args.go_offline_on_exit)]
    for offset, value in fields:
        struct.pack_into("<i", settings, offset, value)
    struct.pack_into("<I", settings, 16, ip_number(args.last_ip))
    struct.pack_into("<I", settings, 412, ip_number(args.offline_ip))
    struct.pack_into("<I", settings, 4, ip_number(args.provided_ip))
    records = b""
    for spec in args.account:
        fields = spec.split(",")
        service, user, password, host, suffix, active = fields[:6]
        # An optional seventh field sets the StatusCode (default: unknown when active).
        status = int(fields[6]) if len(fields) > 6 else (2 if active == "1" else 3)
        record = bytearray(RECORD_SIZE)
        struct.pack_into("<i", record, 0, int(service))
        put_text(record, 4, 255, user)
        put_text(record, 259, 50, "".join(chr((ord(c) - 60) % 256) for c in password))
        put_text(record, 309, 255, host)
        struct.pack_into("<iii", record, 820, status, int(active), int(suffix))
        records += bytes(record)
    header = SIGNATURE + b"\0\0" + struct.pack("<iI", 4, len(args.account))
    with open(args.path, "wb") as f:
        f.write(header + bytes(settings) + records)


def dump_accounts(args):
    data = open(args.path, "rb").read()
    if data[:6] != SIGNATURE:
        sys.exit("not an accounts file: " + args.path)
    count = struct.unpack_from("<I", data, 12)[0]
    settings = data[16:16 + SETTINGS_SIZE]
    out = {
        "LastIP": ip_text(struct.unpack_from("<I", settings, 16)[0]),
        "DetectionStatus": get_text(settings, 28, 100),
        "ProgramID": struct.unpack_from("<i", settings, 128)[0],
        "FirstRun": struct.unpack_from("<i", settings, 24)[0],
        "DetectionMethod": struct.unpack_from("<i", settings, 0)[0],
        "ProvidedIP": ip_text(struct.unpack_from("<I", settings, 4)[0]),
        "Accounts": [],
    }
    for i in range(count):
        record = data[16 + SETTINGS_SIZE + i * RECORD_SIZE: 16 + SETTINGS_SIZE + (i + 1) * RECORD_SIZE]
        out["Accounts"].append({
            "Host": get_text(record, 309, 255),
            "StatusText": get_text(record, 564, 256),
            "StatusCode": struct.unpack_from("<i", record, 820)[0],
            "Active": struct.unpack_from("<i", record, 824)[0],
        })
    json.dump(out, sys.stdout, indent=1)
    print()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def held_seconds(self):
        """Seconds to hold the reply: the first line of the delay file whose text the path holds
        ("<text> <seconds>" per line). The file is read afresh for every request, so a test can
        slow one account down at the moment it needs to."""
        try:
            lines = open(self.server.delay_file).read().splitlines() if self.server.delay_file else []
        except OSError:
            return 0.0
        for line in lines:
            text, _, seconds = line.rpartition(" ")
            if text and text in self.path:
                return float(seconds)
        return 0.0

    def chosen_reply(self):
        """The status and body for this request from the reply file ("<text> <status> <body>" per
        line, the first line whose text the path holds), or None. Read afresh for every request,
        so a test can change a provider's answer between runs."""
        try:
            lines = open(self.server.reply_file).read().splitlines() if self.server.reply_file else []
        except OSError:
            return None
        for line in lines:
            text, _, rest = line.partition(" ")
            status, _, body = rest.partition(" ")
            if text and text in self.path and status.isdigit():
                return int(status), body + "\r\n"
        return None

    def do_GET(self):
        entry = {"host": self.headers.get("Host", ""), "path": self.path,
                 "auth": self.headers.get("Authorization", ""), "agent": self.headers.get("User-Agent", "")}
        with self.server.lock:
            with open(self.server.record, "a") as f:
                f.write(json.dumps(entry) + "\n")
        if self.path.startswith("/ulmeta/getid.asp"):
            body = "<html><!--ULMETAID=4242--></html>"
        elif self.path.startswith("/ip/yourip.asp") or self.path.startswith("/ulmeta/youripd.asp"):
            body = "<html><!--IPADDR=%s--></html>" % self.server.address
        else:
            body = CONFIRMING_BODY
        status = 200
        chosen = self.chosen_reply()
        if chosen is not None:
            status, body = chosen
        payload = body.encode()
        # Recorded first, answered late: the test sees the request while the client still waits.
        time.sleep(self.held_seconds())
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(args):
    server = Server(("127.0.0.1", args.port), Handler)
    server.lock = threading.Lock()
    server.record = args.record
    server.address = args.ip
    server.delay_file = args.delay_file
    server.reply_file = args.reply_file
    open(args.record, "a").close()
    with open(args.ready + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.ready + ".tmp", args.ready)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write-accounts")
    w.add_argument("path")
    w.add_argument("--account", action="append", default=[], help="service,user,password,host,suffix,active[,status]")
    w.add_argument("--method", type=int, default=2)
    w.add_argument("--interval", type=int, default=10)
    w.add_argument("--first-run", type=int, default=0)
    w.add_argument("--minimize-to-tray", type=int, default=1)
    w.add_argument("--go-offline-on-exit", type=int, default=0)
    w.add_argument("--last-ip", default="0.0.0.0")
    w.add_argument("--offline-ip", default="0.0.0.0")
    w.add_argument("--provided-ip", default="0.0.0.0")
    w.set_defaults(run=write_accounts)
    d = sub.add_parser("dump-accounts")
    d.add_argument("path")
    d.set_defaults(run=dump_accounts)
    s = sub.add_parser("serve")
    s.add_argument("--port", type=int, default=80)
    s.add_argument("--record", required=True)
    s.add_argument("--ready", required=True)
    s.add_argument("--ip", default="203.0.113.7")
    s.add_argument("--delay-file", default="", help='lines "<path text> <seconds>": hold matching replies')
    s.add_argument("--reply-file", default="", help='lines "<path text> <status> <body>": answer matching requests so')
    s.set_defaults(run=serve)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
