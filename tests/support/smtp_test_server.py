"""A recording SMTP server for the mail transport tests.

Listens on a free loopback port, prints "PORT <n>" and writes every accepted
message and every AUTH attempt as a JSON file into --out. Ends when its
standard input closes, so it never outlives the test program.
"""
import argparse
import asyncio
import base64
import email.policy
import email.utils
import itertools
import json
import os
import ssl
import sys
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--out", required=True)
parser.add_argument("--tls-cert")
parser.add_argument("--tls-key")
parser.add_argument("--auth", help="USER:PASSWORD that AUTH must give")
parser.add_argument("--refuse", action="append", default=[], help="recipient answered with 550")
parser.add_argument("--refuse-all", action="store_true")
parser.add_argument("--stall-data", action="store_true",
                    help="never answer DATA; record what the client sends after it until it hangs up")
args = parser.parse_args()

counter = itertools.count(1)


def write_record(kind, record):
    path = os.path.join(args.out, f"{kind}-{next(counter):03d}.json")
    with open(path + ".tmp", "w") as f:
        json.dump(record, f)
    os.replace(path + ".tmp", path)


def b64(data):
    return base64.b64encode(data).decode("ascii")


def authenticator(server, session, envelope, mechanism, auth_data):
    user, password = (args.auth or ":").split(":", 1)
    login = auth_data.login.decode("utf-8", "replace")
    ok = login == user and auth_data.password.decode("utf-8", "replace") == password
    write_record("auth", {"mechanism": mechanism, "login": login, "ok": ok, "tls": session.ssl is not None})
    return AuthResult(success=ok, handled=False)


class Recorder:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse_all or address.lower() in (r.lower() for r in args.refuse):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content
        msg = BytesParser(policy=email.policy.default).parsebytes(raw)
        defects = [repr(d) for d in msg.defects]
        for name, value in msg.items():
            defects += [f"{name}: {d!r}" for d in getattr(value, "defects", ())]
        try:
            date = email.utils.parsedate_to_datetime(msg["Date"]).isoformat()
        except Exception:  # noqa: BLE001 - reported to the test as a missing date
            date = ""
        write_record("message", {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "raw": b64(raw),
            "subject": str(msg["Subject"] or ""),
            "from": str(msg["From"] or ""),
            "to": str(msg["To"] or ""),
            "message_id": str(msg["Message-ID"] or ""),
            "date": date,
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset() or "",
            "body": b64(msg.get_payload(decode=True) or b""),
            "defects": defects,
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
        })
        return "250 Message accepted"


class StallingSMTP(SMTP):
    """Takes DATA and never says 354: whatever the client sends meanwhile was
    not asked for, and a real server answering late would take it as the
    message."""

    stalled = False
    after_data = b""

    async def smtp_DATA(self, arg):
        if not args.stall_data:
            return await super().smtp_DATA(arg)
        self.stalled = True
        write_record("stall", {"event": "DATA"})
        await asyncio.Event().wait()

    def data_received(self, data):
        if self.stalled:
            self.after_data += data
        super().data_received(data)

    def hung_up(self):
        if self.stalled:
            self.stalled = False
            write_record("hangup", {"after_data": b64(self.after_data)})

    def eof_received(self):
        self.hung_up()
        return super().eof_received()

    def connection_lost(self, exc):
        self.hung_up()
        super().connection_lost(exc)


async def main():
    kwargs = {}
    if args.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        kwargs["tls_context"] = context
    if args.auth:
        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
        # Without TLS the server offers AUTH in the clear, so the test can
        # see that the client does not use it.
        kwargs["auth_require_tls"] = bool(args.tls_cert)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: StallingSMTP(Recorder(), hostname="mail.test", **kwargs), "127.0.0.1", 0)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    await loop.run_in_executor(None, sys.stdin.buffer.read)
    server.close()


if __name__ == "__main__":
    import logging
    logging.disable(logging.WARNING)
    asyncio.run(main())
