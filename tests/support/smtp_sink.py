#!/usr/bin/env python3
# tests/support/smtp_sink.py FOLDER: a real SMTP server (aiosmtpd) on 127.0.0.1 at a port the
# system picks, for the notifier's happy-path test. Prints the port on its first line, writes each
# message it accepts into FOLDER (msg-N.eml as received, msg-N.body the decoded body, msg-N.txt a
# summary parsed with the email package, written last), and ends when its stdin closes.
import asyncio
import email
import email.policy
import email.utils
import os
import socket
import sys
import threading

try:
    from aiosmtpd.smtp import SMTP
except ImportError:
    print("NOAIOSMTPD", flush=True)
    sys.exit(0)


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "msg-%d" % self.count)
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.compat32)
        try:
            date_valid = email.utils.parsedate_to_datetime(message.get("Date", "")) is not None
        except (TypeError, ValueError):
            date_valid = False
        lines = ["MailFrom=" + (envelope.mail_from or ""), "RcptTos=" + ",".join(envelope.rcpt_tos)]
        for name in ("From", "To", "Subject", "X-Mailer", "X-Priority", "MIME-Version",
                     "Content-Type", "Content-Transfer-Encoding"):
            lines.append("%s=%s" % (name, message.get(name, "")))
        lines.append("DateValid=%d" % date_valid)
        lines.append("Defects=%d" % len(message.defects))
        lines.append("Multipart=%d" % message.is_multipart())
        with open(base + ".eml", "wb") as out:
            out.write(raw)
        with open(base + ".body", "wb") as out:
            out.write(message.get_payload(decode=True) or b"")
        with open(base + ".tmp", "w") as out:
            out.write("\n".join(lines) + "\n")
        os.replace(base + ".tmp", base + ".txt")
        return "250 OK"


def main():
    folder = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Sink(folder)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, hostname="sink.test"), sock=listener))
    print(listener.getsockname()[1], flush=True)

    def wait_for_stdin_end():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_stdin_end, daemon=True).start()
    loop.run_forever()
    server.close()


main()
