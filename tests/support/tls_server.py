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
MODE=PORT fixes a behaviour's port (an end-to-end script puts good on 443); reply=HEX sets the
first reply; with log=FILE there is no control listener: every ended connection is appended to
FILE as its LOG line, and the server runs until it is stopped.
Runs as a plain host program, also when a Windows test under Wine starts it.
"""
import os
import socket
import ssl
import sys
import threading
import time

CERTDIR, PORTSFILE = sys.argv[1], sys.argv[2]
OPTIONS = dict(arg.split("=", 1) for arg in sys.argv[3:])
LOCK = threading.Condition()
ENDED = []  # (mode, raw bytes, app bytes), guarded by LOCK
REPLY = [bytes.fromhex(OPTIONS["reply"]) if "reply" in OPTIONS
         else b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1"]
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
        """Reads up to the request's empty line (decrypted when TLS); False when the peer closed."""
        if self.tls is None:
            while b"\r\n\r\n" not in self.raw:
                if not self.pull():
                    return False
            return True
        while b"\r\n\r\n" not in self.app:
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
