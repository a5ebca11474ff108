#!/usr/bin/env python3
"""tests/support/tls_server.py CERTDIR PORTSFILE [MODE=PORT...] [reply=HEX] [log=FILE]
— the loopback servers of the TLS tests.

One listener on 127.0.0.1 per behaviour, each with its own port:
  good       TLS with the "good" certificate; reads the request, answers REPLY, closes with close_notify
  unknown    TLS with a certificate of an untrusted root
  wronghost  TLS with a certificate for another host name
  expired    TLS with an expired certificate
  notyet     TLS with a certificate whose validity has not begun
  plain      plain HTTP on the port the client takes for TLS: answers "HTTP/1.0 400 Bad Request"
  stall      accepts and reads, but never answers
  cut        TLS like good, but the reply's record is sent only in part before the close
  abrupt     TLS like good, but closes without close_notify after whole records
  http       plain HTTP, answers REPLY (the plain twin of good, for the benchmark)
  drip       TLS like good, but after the handshake and the request sends its reply's one record
            (1 KB and more) one byte every DRIP_INTERVAL s, for at most DRIP_LIMIT s, then closes
  renegotiate TLS 1.2 like good, but after the request asks for a renegotiation (HelloRequest),
            sends REPLY and reads on until the client closes; note: "hellos=N", the client hellos
            it read (1: the client never renegotiated)
  badeku chain nointer notca selfsigned cnonly addresscn wild
            TLS like good, each with the certificate of its name (see make_test_certs.sh)
  address6   TLS like good on ::1 (not 127.0.0.1), with the certificate address6 (IP ::1 only)
"good" answers a request whose Host is api.cloudflare.com as a fake of Cloudflare's API (v4) does,
from the state API below: the zones its token sees (GET /client/v4/zones?name=), their records
(GET .../zones/ZONE/dns_records?type=&name=), PATCH of a record's content (JSON, Content-Type
application/json), and the documented errors: 9109 for another token, 7003 for an unknown zone,
81044 for an unknown record, 6003 without the JSON Content-Type, 9005 for content of the wrong
family. API["replies"] maps a step ("zones", "records", "patch") to the raw reply it gets instead
(a refusal, a rate limit, a server error, a cut or broken reply).
  addresscn6 TLS like good on ::1, with the certificate addresscn (IP 127.0.0.1 only)
and a control listener. When all listen, "name=port" pairs go to PORTSFILE (written whole, then
renamed into place). The test connects to the control port and keeps that connection: when it
closes, the server exits. Control commands, one per line:
  LOG n     waits (at most 10 s) until n connections have ended, then answers one line per ended
            connection, "mode raw=<hex> app=<hex> reused=<0|1> note=<word>" (raw: every byte that
            arrived on the socket; app: the decrypted application bytes; reused: the handshake
            resumed a session; note: what the behaviour saw, "-" for most, for drip "left" when
            the client went away while bytes were still to come, "stopped" when DRIP_LIMIT ended
            it, "done" when all went), and "END"
  REPLY hex sets the reply of good, cut, abrupt and http
  API hex   sets the fake API's state: JSON {"token", "zones": [{"id", "name"}], "records": [{"id",
            "zone_id", "type", "name", "content"}], "replies": {step: raw reply}}; answers OK
  APISTATE  answers the state as one line of hex JSON (the records as the PATCHes left them)
MODE=PORT fixes a behaviour's port (an end-to-end script puts good on 443); reply=HEX sets the
first reply; api=FILE the fake API's first state (JSON as for API); with log=FILE there is no control listener: every ended connection is appended to
FILE as its LOG line, and the server runs until it is stopped.
Runs as a plain host program, also when a Windows test under Wine starts it.
"""
import ipaddress
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

CERTDIR, PORTSFILE = sys.argv[1], sys.argv[2]
OPTIONS = dict(arg.split("=", 1) for arg in sys.argv[3:])
LOCK = threading.Condition()
ENDED = []  # (mode, raw bytes, app bytes), guarded by LOCK
REPLY = [bytes.fromhex(OPTIONS["reply"]) if "reply" in OPTIONS
         else b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1"]
API = {"token": "", "zones": [], "records": [], "replies": {}}  # guarded by LOCK
if "api" in OPTIONS:
    API.update(json.load(open(OPTIONS["api"])))
API_HOST = "api.cloudflare.com"
READ_LIMIT = 10.0
DRIP_INTERVAL = 0.05
DRIP_LIMIT = 10.0
# The drip's reply: long enough that its record cannot arrive whole within DRIP_LIMIT.
DRIP_REPLY = b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + b"good 10.0.0.1\n" * 80


def context(name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(CERTDIR, name + ".crt"), os.path.join(CERTDIR, name + ".key"))
    return ctx


class Conn:
    """A TLS server connection over memory buffers, so that every raw byte is seen and kept."""

    def __init__(self, sock, ctx):
        self.sock, self.raw, self.app, self.note = sock, bytearray(), bytearray(), "-"
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = ctx.wrap_bio(self.incoming, self.outgoing, server_side=True) if ctx else None

    def pull(self):
        data = self.sock.recv(65536)
        self.raw += data
        if not data:
            self.incoming.write_eof()
        else:
            self.incoming.write(data)
        return data

    def flush(self, limit=None):
        data = self.outgoing.read()
        if limit is not None:
            data = data[:limit]
        if data:
            self.sock.sendall(data)

    def drip(self):
        """Sends what TLS has to send one byte at a time, each just inside the client's wait."""
        data = self.outgoing.read()
        self.note = "stopped"
        start = time.monotonic()
        for i in range(len(data)):
            if time.monotonic() - start > DRIP_LIMIT:
                return
            try:
                self.sock.sendall(data[i:i + 1])
            except OSError:
                self.note = "left"
                return
            time.sleep(DRIP_INTERVAL)
        self.note = "done"

    def handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                self.flush()
                return True
            except ssl.SSLWantReadError:
                self.flush()
                if not self.pull():
                    return False

    def read_request(self):
        """Reads up to the request's empty line (decrypted when TLS), and the body its
        Content-Length announces; False when the peer closed."""
        if self.tls is None:
            while b"\r\n\r\n" not in self.raw:
                if not self.pull():
                    return False
            return True
        while not request_complete(self.app):
            try:
                data = self.tls.read(65536)
                if not data:
                    return False
                self.app += data
            except ssl.SSLWantReadError:
                self.flush()
                if not self.pull():
                    return False
        return True


def request_complete(data):
    head, found, body = bytes(data).partition(b"\r\n\r\n")
    if not found:
        return False
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return len(body) >= int(value.strip() or 0)
    return True


def api_reply(status, result=None, errors=(), headers=""):
    """Cloudflare's envelope: success, errors, messages, result."""
    envelope = {"success": not errors, "errors": [{"code": c, "message": m} for c, m in errors],
                "messages": [], "result": result}
    body = json.dumps(envelope).encode()
    reason = {200: "OK", 400: "Bad Request", 403: "Forbidden", 404: "Not Found"}.get(status, "Error")
    return ("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n%s\r\n"
            % (status, reason, len(body), headers)).encode() + body


def api_answer(request):
    """The fake API's answer to one whole request."""
    head, _, body = bytes(request).partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target = lines[0].split(" ")[:2]
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    url = urllib.parse.urlsplit(target)
    query = urllib.parse.parse_qs(url.query)
    parts = url.path.strip("/").split("/")
    step = ("zones" if parts == ["client", "v4", "zones"] else
            "records" if len(parts) == 5 and parts[4] == "dns_records" else
            "patch" if len(parts) == 6 and parts[4] == "dns_records" else None)
    with LOCK:
        raw = API["replies"].get(step)
        if raw is not None:
            return raw.encode("latin-1")
        if headers.get("authorization") != "Bearer " + API["token"] or not API["token"]:
            return api_reply(403, errors=[(9109, "Invalid access token")])
        if step == "zones" and method == "GET":
            wanted = query.get("name", [None])[0]
            return api_reply(200, [{"id": z["id"], "name": z["name"], "status": "active"}
                                   for z in API["zones"] if wanted is None or z["name"] == wanted])
        if step is None or parts[3] not in [z["id"] for z in API["zones"]]:
            return api_reply(404, errors=[(7003, "Could not route to %s, perhaps your object identifier is "
                                                 "invalid?" % url.path)])
        zone = parts[3]
        if step == "records" and method == "GET":
            kind, name = query.get("type", [None])[0], query.get("name", [None])[0]
            return api_reply(200, [dict(r, ttl=1, proxied=False) for r in API["records"] if r["zone_id"] == zone
                                   and kind in (None, r["type"]) and name in (None, r["name"])])
        if step == "patch" and method == "PATCH":
            if headers.get("content-type", "").split(";")[0] != "application/json":
                return api_reply(400, errors=[(6003, "Invalid request headers")])
            found = [r for r in API["records"] if r["zone_id"] == zone and r["id"] == parts[5]]
            if not found:
                return api_reply(404, errors=[(81044, "Record does not exist.")])
            try:
                content = json.loads(body.decode())["content"]
                family = ipaddress.ip_address(content).version
            except (ValueError, KeyError, TypeError):
                return api_reply(400, errors=[(9005, "Content for %s record is invalid." % found[0]["type"])])
            if (found[0]["type"], family) not in (("A", 4), ("AAAA", 6)):
                return api_reply(400, errors=[(9005, "Content for %s record is invalid." % found[0]["type"])])
            found[0]["content"] = content
            return api_reply(200, dict(found[0], ttl=1, proxied=False))
        return api_reply(405, errors=[(10000, "%s method not allowed for the api_token authentication scheme"
                                              % method)])


def host_of(request):
    for line in bytes(request).split(b"\r\n\r\n")[0].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"host":
            return value.strip().decode("latin-1").lower()
    return ""


def serve_renegotiate(sock):
    """TLS 1.2 through pyOpenSSL, which, unlike ssl, can ask the client for a renegotiation."""
    from OpenSSL import SSL
    ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
    ctx.set_min_proto_version(SSL.TLS1_2_VERSION)
    ctx.set_max_proto_version(SSL.TLS1_2_VERSION)
    ctx.use_certificate_chain_file(os.path.join(CERTDIR, "good.crt"))
    ctx.use_privatekey_file(os.path.join(CERTDIR, "good.key"))
    hellos = [0]

    def info(conn, where, _ret):
        if where & SSL.SSL_CB_ACCEPT_LOOP and conn.get_state_string() == b"SSLv3/TLS read client hello":
            hellos[0] += 1

    ctx.set_info_callback(info)
    tls = SSL.Connection(ctx, None)
    tls.set_accept_state()
    raw, app = bytearray(), bytearray()

    def flush():
        while True:
            try:
                data = tls.bio_read(65536)
            except SSL.WantReadError:
                return
            sock.sendall(data)

    def pull():
        data = sock.recv(65536)
        raw.extend(data)
        if data:
            tls.bio_write(data)
        return data

    def step(action):
        """Runs action until it needs no more bytes; False when the client closed."""
        while True:
            try:
                result = action()
                flush()
                return result if result is not None else True
            except SSL.WantReadError:
                flush()
                if not pull():
                    return False

    try:
        if step(tls.do_handshake):
            while b"\r\n\r\n" not in app:
                data = step(lambda: tls.recv(65536))
                if not data:
                    break
                app.extend(data)
            tls.renegotiate()
            step(tls.do_handshake)  # writes the HelloRequest
            tls.sendall(REPLY[0])
            flush()
            while step(lambda: tls.recv(65536)):
                pass
    except (OSError, SSL.Error, socket.timeout):
        try:
            while pull():
                pass
        except (OSError, socket.timeout):
            pass
    return raw, app, "hellos=%d" % hellos[0]


def serve(mode, sock, ctx):
    sock.settimeout(READ_LIMIT)
    conn = Conn(sock, ctx if mode not in ("plain", "stall", "http", "renegotiate") else None)
    try:
        if mode == "renegotiate":
            raw, app, conn.note = serve_renegotiate(sock)
            conn.raw += raw
            conn.app += app
        elif mode == "stall":
            while conn.pull():
                pass
        elif mode == "plain":
            # A TLS client sends its hello and waits for an answer: give it an HTTP one.
            conn.pull()
            sock.sendall(b"HTTP/1.0 400 Bad Request\r\nContent-Type: text/plain\r\n\r\nnot TLS here")
            sock.shutdown(socket.SHUT_WR)
            while conn.pull():
                pass
        elif mode == "http":
            conn.read_request()
            sock.sendall(REPLY[0])
        elif conn.handshake():
            conn.read_request()
            if mode == "good" and host_of(conn.app) == API_HOST:
                conn.tls.write(api_answer(conn.app))
            else:
                conn.tls.write(DRIP_REPLY if mode == "drip" else REPLY[0])
            if mode == "drip":
                conn.drip()
            elif mode == "cut":
                pending = conn.outgoing.pending
                conn.flush(limit=max(1, pending - 20))
            elif mode == "abrupt":
                conn.flush()
            else:
                try:
                    conn.tls.unwrap()
                except ssl.SSLError:
                    pass
                except ssl.SSLWantReadError:
                    pass
                conn.flush()
        else:
            # The client refused the handshake: keep reading whatever else it sends.
            while conn.pull():
                pass
    except (OSError, ssl.SSLError, socket.timeout):
        # The client gave up (a failed verification ends in an alert and a close): read the rest.
        try:
            while conn.pull():
                pass
        except (OSError, socket.timeout):
            pass
    finally:
        try:
            sock.close()
        except OSError:
            pass
        with LOCK:
            reused = 1 if conn.tls is not None and conn.tls.session_reused else 0
            ENDED.append((mode, bytes(conn.raw), bytes(conn.app), reused, conn.note))
            if "log" in OPTIONS:
                with open(OPTIONS["log"], "a") as log:
                    log.write(record_line(*ENDED[-1]))
            LOCK.notify_all()


def record_line(mode, raw, app, reused, note):
    return "%s raw=%s app=%s reused=%d note=%s\n" % (mode, raw.hex(), app.hex(), reused, note)


def listen(mode, ctx, host="127.0.0.1"):
    server = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, int(OPTIONS.get(mode, 0))))
    server.listen(64)

    def loop():
        while True:
            try:
                sock, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(mode, sock, ctx), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return server.getsockname()[1]


def control(sock):
    reader = sock.makefile("rb")
    for line in reader:
        words = line.decode("ascii", "replace").split()
        if not words:
            continue
        if words[0] == "LOG":
            want = int(words[1]) if len(words) > 1 else 0
            with LOCK:
                LOCK.wait_for(lambda: len(ENDED) >= want, timeout=10)
                lines = [record_line(*e) for e in ENDED]
            sock.sendall(("".join(lines) + "END\n").encode("ascii"))
        elif words[0] == "API":
            with LOCK:
                API.clear()
                API.update({"token": "", "zones": [], "records": [], "replies": {}})
                API.update(json.loads(bytes.fromhex(words[1]).decode()) if len(words) > 1 else {})
            sock.sendall(b"OK\n")
        elif words[0] == "APISTATE":
            with LOCK:
                state = json.dumps(API).encode().hex()
            sock.sendall((state + "\n").encode("ascii"))
        elif words[0] == "REPLY":
            REPLY[0] = bytes.fromhex(words[1]) if len(words) > 1 else b""
            sock.sendall(b"OK\n")


def main():
    ports = {}
    for mode, cert in (("good", "good"), ("unknown", "unknown"), ("wronghost", "wronghost"),
                       ("expired", "expired"), ("notyet", "notyet"), ("plain", None), ("stall", None), ("cut", "good"),
                       ("abrupt", "good"), ("http", None), ("drip", "good"), ("renegotiate", None),
                       ("badeku", "badeku"), ("chain", "chain"), ("nointer", "nointer"), ("notca", "notca"),
                       ("selfsigned", "selfsigned"), ("cnonly", "cnonly"), ("addresscn", "addresscn"),
                       ("wild", "wild")):
        ports[mode] = listen(mode, context(cert) if cert else None)
    for mode, cert in (("address6", "address6"), ("addresscn6", "addresscn")):
        ports[mode] = listen(mode, context(cert), "::1")
    ctl = None
    if "log" not in OPTIONS:
        ctl = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        ctl.bind(("127.0.0.1", 0))
        ctl.listen(1)
        ctl.settimeout(60)
        ports["control"] = ctl.getsockname()[1]
    with open(PORTSFILE + ".tmp", "w") as out:
        out.write(" ".join("%s=%d" % kv for kv in ports.items()) + "\n")
    os.replace(PORTSFILE + ".tmp", PORTSFILE)
    if ctl is None:
        threading.Event().wait()
    try:
        sock, _ = ctl.accept()
    except OSError:
        return
    sock.settimeout(None)
    control(sock)


main()
