#!/usr/bin/python3
"""A loopback SMTP peer for the send tests, on aiosmtpd.

Prints one JSON line per event on standard output: {"event": "ready", "port": N} once listening,
"connection" for every connection, "auth" for every AUTH attempt (mechanism only), "message" for every accepted message (envelope and
data), "refused" for refusals, "holding" when --hold-data (or --hold-data-for an address among the
message's recipients) or --hold-auth keeps a message's DATA or the
client's AUTH unanswered and "dropped" when the client then goes (also when it leaves a silent peer). Quits when standard input
closes.

Answers: --reject-rcpt ADDRESS refuses that recipient (550 5.1.1 and --refusal-text, which may hold
control characters as a hostile server's does), --greylist-rcpt ADDRESS answers that recipient as a greylisting server does (451 4.7.1, try
again later), --defer-data answers the end of every message so (451 4.3.0), --data-reply-after SECONDS
answers the end of a message only that long after it came ("slow" when the wait starts; the message
is accepted and told once the answer goes out, also when the client has gone by then, as a server that
was still busy with it).

Modes: plain, starttls (TLS required before mail), starttls-offered (STARTTLS offered, not required), smtps (TLS from the first byte), silent (never
greets), junk (a line that is no greeting), greet-close (greets, then closes), half-reply (greets,
then closes in the middle of its answer to EHLO), endless-greeting (greeting continuation lines
without end).
"""
import argparse
import asyncio
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


class Handler:
    def __init__(self, reject_rcpt, reject_data, hold_data, hold_data_for=(), greylist_rcpt=(),
                 defer_data=False, data_reply_after=0.0, refusal_text="Mailbox unavailable"):
        self.reject_rcpt = {a.lower() for a in reject_rcpt}
        self.refusal_text = refusal_text
        self.reject_data = reject_data
        self.hold_data = hold_data
        self.hold_data_for = {a.lower() for a in hold_data_for}
        self.greylist_rcpt = {a.lower() for a in greylist_rcpt}
        self.defer_data = defer_data
        self.data_reply_after = data_reply_after
        self.busy = set()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.reject_rcpt:
            emit(event="refused", stage="rcpt", address=address)
            return "550 5.1.1 " + self.refusal_text
        if address.lower() in self.greylist_rcpt:
            emit(event="refused", stage="rcpt", address=address)
            return "451 4.7.1 Greylisted, please try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold_data or self.hold_data_for & {a.lower() for a in envelope.rcpt_tos}:
            await hold()
        if self.data_reply_after > 0:
            # Busy with the message (its filters run); a client that leaves meanwhile does not
            # take it back: the wait is shielded from the handler's cancellation.
            emit(event="slow")

            async def accept_later():
                await asyncio.sleep(self.data_reply_after)
                accepted(session, envelope)

            task = asyncio.ensure_future(accept_later())
            self.busy.add(task)  # held, so the loop keeps it after a cancelled handler
            task.add_done_callback(self.busy.discard)
            await asyncio.shield(task)
            return "250 Accepted"
        if self.reject_data:
            emit(event="refused", stage="data")
            server.transport.close() if self.reject_data == "close" else None
            return "554 5.6.0 Message refused"
        if self.defer_data:
            emit(event="refused", stage="data")
            return "451 4.3.0 Temporary failure, please try again later"
        accepted(session, envelope)
        return "250 Accepted"


def accepted(session, envelope):
    emit(event="message", sender=envelope.mail_from, rcpt=envelope.rcpt_tos,
         data=envelope.original_content.decode("utf-8", "replace"), tls=session.ssl is not None)


async def hold():
    # The answer never comes; aiosmtpd cancels this wait when the client closes the connection.
    emit(event="holding")
    try:
        await asyncio.Event().wait()
    finally:
        emit(event="dropped")


class CountingSMTP(SMTP):
    def connection_made(self, transport):
        emit(event="connection")
        super().connection_made(transport)


class HoldingAuthHandler(Handler):
    async def handle_AUTH(self, server, session, envelope, args):
        await hold()


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        emit(event="auth", mechanism=mechanism, tls=session.ssl is not None)
        ok = (user is not None and getattr(auth_data, "login", b"") == user.encode()
              and getattr(auth_data, "password", b"") == password.encode())
        # handled=False: aiosmtpd answers a refusal with 535 itself (handled=True would answer nothing).
        return AuthResult(success=ok, handled=False)
    return authenticate


async def raw_server(mode):
    async def talk(reader, writer):
        emit(event="connection")
        if mode == "junk":
            writer.write(b"HELLO THERE, NOT SMTP\r\n")
            await writer.drain()
        elif mode == "greet-close":
            writer.write(b"220 peer ready\r\n")
            await writer.drain()
            writer.close()
            return
        elif mode == "half-reply":
            writer.write(b"220 peer ready\r\n")
            await writer.drain()
            await reader.readline()
            writer.write(b"250-peer.localhost\r\n250-SIZ")
            await writer.drain()
            writer.close()
            return
        elif mode == "endless-greeting":
            try:
                while True:
                    writer.write(b"220-" + b"x" * 1000 + b"\r\n")
                    await writer.drain()
                    await asyncio.sleep(0.01)
            except Exception:
                emit(event="dropped")
            writer.close()
            return
        try:
            await reader.read()  # silent: wait until the client goes
        except Exception:
            pass
        emit(event="dropped")
        writer.close()
    return await asyncio.start_server(talk, "127.0.0.1", 0)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--reject-rcpt", action="append", default=[])
    parser.add_argument("--refusal-text", default="Mailbox unavailable")
    parser.add_argument("--reject-data", choices=["keep", "close"])
    parser.add_argument("--hold-data", action="store_true")
    parser.add_argument("--hold-data-for", action="append", default=[])
    parser.add_argument("--hold-auth", action="store_true")
    parser.add_argument("--greylist-rcpt", action="append", default=[])
    parser.add_argument("--defer-data", action="store_true")
    parser.add_argument("--data-reply-after", type=float, default=0.0)
    args = parser.parse_args()

    loop = asyncio.get_running_loop()
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    if args.mode in ("silent", "junk", "greet-close", "half-reply", "endless-greeting"):
        server = await raw_server(args.mode)
    else:
        handler = (HoldingAuthHandler if args.hold_auth else Handler)(
            args.reject_rcpt, args.reject_data, args.hold_data, args.hold_data_for, args.greylist_rcpt,
            args.defer_data, args.data_reply_after, args.refusal_text)
        kwargs = dict(hostname="peer.localhost", ident="peer")
        if args.user is not None:
            kwargs.update(authenticator=make_authenticator(args.user, args.password),
                          auth_require_tls=args.mode != "plain")
        if args.mode in ("plain", "smtps"):
            # smtps: the session is encrypted from its first byte, which aiosmtpd does not see.
            kwargs.update(auth_require_tls=False)
        if args.mode == "starttls":
            kwargs.update(tls_context=context, require_starttls=True)
        if args.mode == "starttls-offered":
            kwargs.update(tls_context=context, require_starttls=False, auth_require_tls=False)

        def factory():
            return CountingSMTP(handler, **kwargs)

        server = await loop.create_server(factory, "127.0.0.1", 0,
                                          ssl=context if args.mode == "smtps" else None)
    emit(event="ready", port=server.sockets[0].getsockname()[1])

    done = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: done.set() if not sys.stdin.buffer.read1(4096) else None)
    await done.wait()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
