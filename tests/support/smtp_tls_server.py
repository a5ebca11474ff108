#!/usr/bin/env python3
"""tests/support/smtp_tls_server.py CERTDIR PORTSFILE [MODE=PORT...] [log=FILE] — the loopback mail servers of the
submission tests, with the certificates of tests/support/make_test_certs.sh.

One listener on 127.0.0.1 per behaviour:
  starttls   EHLO offers STARTTLS (and no login in clear); under TLS ("good" certificate) it offers
             AUTH PLAIN LOGIN and takes one message after a login
  loginonly  like starttls, but under TLS only AUTH LOGIN is offered
  implicit   TLS from the first byte ("good" certificate), then as starttls under TLS
  wronghost  like implicit, with a certificate for another host name
  untrusted  like starttls, with a certificate of a root nobody trusts
  nostarttls EHLO offers no STARTTLS, but does offer a login in clear (which must not be taken)
  drop       offers STARTTLS, answers it, reads the client's hello and closes
  inject     answers STARTTLS with its 220 and a second, unasked line in the same packet
and a control listener, as tests/support/tls_server.py has: "name=port" pairs go to PORTSFILE;
the server exits when the test's control connection closes; "LOG n" answers, once n connections
have ended (at most 10 s), one line per ended connection "mode raw=<hex> app=<hex> reused=0 note=-"
(raw: every byte that arrived on the socket; app: the bytes decrypted under TLS) and "END".
MODE=PORT fixes a behaviour's port (an end-to-end script puts starttls on 587, implicit on 465);
password=HEX sets the password taken; with log=FILE there is no control listener: every ended connection is appended to FILE as its LOG
line, and the server runs until it is stopped.
The login taken is USER / PASSWORD below; anything else gets 535. Messages are not kept: the test
reads what arrived from the LOG.
"""
import base64
import os
import socket
import ssl
import sys
import threading

CERTDIR, PORTSFILE = sys.argv[1], sys.argv[2]
OPTIONS = dict(arg.split("=", 1) for arg in sys.argv[3:])
USER = b"notify@secure.test"
PASSWORD = bytes.fromhex(OPTIONS["password"]) if "password" in OPTIONS else b"s3cret pw:\xc3\xa4"
LOCK = threading.Condition()
ENDED = []
READ_LIMIT = 10.0
CERT = {"untrusted": "unknown", "wronghost": "wronghost"}
OFFERS_STARTTLS = ("starttls", "loginonly", "untrusted", "drop", "inject")


def context(name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(CERTDIR, name + ".crt"), os.path.join(CERTDIR, name + ".key"))
    return ctx


class Conn:
    def __init__(self, sock):
        self.sock, self.raw, self.app, self.pending = sock, bytearray(), bytearray(), b""
        self.tls = None

    def pull(self):
        data = self.sock.recv(65536)
        self.raw += data
        if self.tls is not None:
            if data:
                self.incoming.write(data)
            else:
                self.incoming.write_eof()
        return data

    def flush(self):
        data = self.outgoing.read()
        if data:
            self.sock.sendall(data)

    def start_tls(self, ctx):
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = ctx.wrap_bio(self.incoming, self.outgoing, server_side=True)
        self.pending = b""
        while True:
            try:
                self.tls.do_handshake()
                self.flush()
                return True
            except ssl.SSLWantReadError:
                self.flush()
                if not self.pull():
                    return False

    def read_line(self):
        while b"\n" not in self.pending:
            if self.tls is None:
                data = self.pull()
                if not data:
                    return None
                self.pending += data
                continue
            try:
                data = self.tls.read(65536)
                if not data:
                    return None
                self.app += data
                self.pending += data
            except ssl.SSLWantReadError:
                self.flush()
                if not self.pull():
                    return None
        line, self.pending = self.pending.split(b"\n", 1)
        return line.rstrip(b"\r")

    def send(self, data):
        if self.tls is None:
            self.sock.sendall(data)
        else:
            self.tls.write(data)
            self.flush()


def reply(conn, code, lines):
    text = b"".join(b"%d-%s\r\n" % (code, l) for l in lines[:-1]) + b"%d %s\r\n" % (code, lines[-1])
    conn.send(text)


def login(conn, words):
    mechanism = words[1].upper() if len(words) > 1 else b""
    if mechanism == b"PLAIN":
        token = words[2] if len(words) > 2 else None
        if token is None:
            conn.send(b"334 \r\n")
            token = conn.read_line()
        parts = base64.b64decode(token or b"").split(b"\0")
        user, password = (parts[1], parts[2]) if len(parts) == 3 else (b"", b"")
    elif mechanism == b"LOGIN":
        conn.send(b"334 VXNlcm5hbWU6\r\n")
        user = base64.b64decode(conn.read_line() or b"")
        conn.send(b"334 UGFzc3dvcmQ6\r\n")
        password = base64.b64decode(conn.read_line() or b"")
    else:
        conn.send(b"504 5.5.4 Unrecognized authentication type\r\n")
        return False
    if user == USER and password == PASSWORD:
        conn.send(b"235 2.7.0 Authentication successful\r\n")
        return True
    conn.send(b"535 5.7.8 Authentication credentials invalid\r\n")
    return False


def dialogue(mode, conn):
    if mode in ("implicit", "wronghost") and not conn.start_tls(context(CERT.get(mode, "good"))):
        return
    conn.send(b"220 smtp.test ESMTP ready\r\n")
    logged_in = False
    while True:
        line = conn.read_line()
        if line is None:
            return
        words = line.split()
        verb = words[0].upper() if words else b""
        if verb in (b"EHLO", b"HELO"):
            lines = [b"smtp.test greets you"]
            if conn.tls is None and mode in OFFERS_STARTTLS:
                lines.append(b"STARTTLS")
            if conn.tls is not None or mode == "nostarttls":
                lines.append(b"AUTH LOGIN" if mode == "loginonly" else b"AUTH PLAIN LOGIN")
            lines.append(b"8BITMIME")
            reply(conn, 250, lines)
        elif verb == b"STARTTLS" and conn.tls is None and mode in OFFERS_STARTTLS:
            if mode == "inject":
                conn.send(b"220 2.0.0 Ready to start TLS\r\n250 2.1.0 injected\r\n")
            else:
                conn.send(b"220 2.0.0 Ready to start TLS\r\n")
            if mode == "drop":
                conn.pull()
                return
            if not conn.start_tls(context(CERT.get(mode, "good"))):
                return
        elif verb == b"AUTH" and (conn.tls is not None or mode == "nostarttls"):
            logged_in = login(conn, words)
        elif verb == b"MAIL":
            conn.send(b"250 2.1.0 Ok\r\n" if logged_in else b"530 5.7.0 Authentication required\r\n")
        elif verb == b"RCPT":
            conn.send(b"250 2.1.5 Ok\r\n")
        elif verb == b"DATA":
            conn.send(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            while True:
                data_line = conn.read_line()
                if data_line is None:
                    return
                if data_line == b".":
                    break
            conn.send(b"250 2.0.0 Ok: queued\r\n")
        elif verb == b"QUIT":
            conn.send(b"221 2.0.0 Bye\r\n")
            return
        else:
            conn.send(b"502 5.5.2 Error: command not recognized\r\n")


def serve(mode, sock):
    sock.settimeout(READ_LIMIT)
    conn = Conn(sock)
    try:
        dialogue(mode, conn)
    except (OSError, ssl.SSLError, ValueError):
        pass
    try:
        # Whatever the client still sends is kept, so a test sees it; drop closes at once.
        while mode != "drop" and conn.pull():
            pass
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            sock.close()
        except OSError:
            pass
        with LOCK:
            ENDED.append((mode, bytes(conn.raw), bytes(conn.app)))
            if "log" in OPTIONS:
                with open(OPTIONS["log"], "a") as log:
                    log.write(record_line(*ENDED[-1]))
            LOCK.notify_all()


def record_line(mode, raw, app):
    return "%s raw=%s app=%s reused=0 note=-\n" % (mode, raw.hex(), app.hex())


def listen(mode):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", int(OPTIONS.get(mode, 0))))
    server.listen(64)

    def loop():
        while True:
            try:
                sock, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(mode, sock), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return server.getsockname()[1]


def main():
    modes = ("starttls", "loginonly", "implicit", "wronghost", "untrusted", "nostarttls", "drop", "inject")
    ports = {mode: listen(mode) for mode in modes}
    control = None
    if "log" not in OPTIONS:
        control = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        control.bind(("127.0.0.1", 0))
        control.listen(1)
        ports["control"] = control.getsockname()[1]
    with open(PORTSFILE + ".tmp", "w") as out:
        out.write(" ".join("%s=%d" % item for item in ports.items()) + "\n")
    os.replace(PORTSFILE + ".tmp", PORTSFILE)
    if control is None:
        threading.Event().wait()
    control.settimeout(60)
    sock, _ = control.accept()
    sock.settimeout(None)
    for line in sock.makefile("rb"):
        words = line.decode("ascii", "replace").split()
        if words and words[0] == "LOG":
            want = int(words[1]) if len(words) > 1 else 0
            with LOCK:
                LOCK.wait_for(lambda: len(ENDED) >= want, timeout=10)
                lines = [record_line(*e) for e in ENDED]
            sock.sendall(("".join(lines) + "END\n").encode("ascii"))


main()
