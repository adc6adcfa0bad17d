#!/usr/bin/python3
"""A loopback HTTPS peer standing in for the SMS gateway's XML interface, for the send tests.

Prints one JSON line per event on standard output: {"event": "ready", "port": N} once listening,
then "request" with the path, headers and the decoded form field "data" of every request. Quits
when standard input closes.

Modes: ok, fault, 500, 307, 401, silent, slow (answers after --delay seconds), trickle (a byte a
second without end), close (closes in the middle of the headers), big (a 1 MiB body), send-fault
(the fault inside the answer to the message, not the request), empty (200 with an empty body).
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time
import urllib.parse


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


OK = b"<?xml version=\"1.0\"?><clickAPI><sendMsgResp><apiMsgId>996411ad91fa211e7d17bc873aa4a41d</apiMsgId></sendMsgResp></clickAPI>"
FAULT = b"<?xml version=\"1.0\"?><clickAPI><xmlErrorResp><fault>001, Authentication failed</fault></xmlErrorResp></clickAPI>"
SEND_FAULT = b"<?xml version=\"1.0\"?><clickAPI><sendMsgResp><fault>105, Invalid Destination Address</fault><sequence_no>1</sequence_no></sendMsgResp></clickAPI>"


def handler_for(mode, delay):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8", "replace")
            form = urllib.parse.parse_qs(body, keep_blank_values=True)
            emit(event="request", path=self.path, type=self.headers.get("Content-Type", ""),
                 raw=body, data=form.get("data", [""])[0],
                 authorization=self.headers.get("Authorization"))
            if mode == "silent":
                time.sleep(3600)
                return
            if mode == "close":
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Ty")
                self.wfile.flush()
                self.connection.close()
                return
            if mode == "trickle":
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n")
                try:
                    while True:
                        self.wfile.write(b"<")
                        self.wfile.flush()
                        time.sleep(1)
                except OSError:
                    return
            if mode == "slow":
                time.sleep(delay)
            status, extra, payload = 200, {}, OK
            if mode == "fault":
                payload = FAULT
            elif mode == "send-fault":
                payload = SEND_FAULT
            elif mode == "empty":
                payload = b""
            elif mode == "500":
                status, payload = 500, b"internal error"
            elif mode == "307":
                status, extra, payload = 307, {"Location": "https://127.0.0.1:1/xml/xml"}, b""
            elif mode == "401":
                status, extra, payload = 401, {"WWW-Authenticate": "Basic realm=\"gateway\""}, b"no"
            elif mode == "big":
                payload = b"<clickAPI>" + b"x" * (1024 * 1024) + b"</clickAPI>"
            try:
                self.send_response(status)
                for name, value in extra.items():
                    self.send_header(name, value)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)
            except OSError:
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="ok")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--delay", type=float, default=1.0)
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(args.mode, args.delay))
    server.daemon_threads = True
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    emit(event="ready", port=server.server_address[1])
    while sys.stdin.buffer.read1(4096):
        pass


if __name__ == "__main__":
    main()
