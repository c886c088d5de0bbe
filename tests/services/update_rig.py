#!/usr/bin/python3
"""Loopback stand-ins for the update service and its FTP server, for the updater's tests.

http: answers POST /client/index. It checks the Content-Type, decodes the form field "data" as a
form decoder does (a raw "+" reads as a blank), unscrambles it, decodes every number with the private
exponent back to the request text, and logs what it read. It answers the scrambled content of
<dir>/reply.xml, or the status written in <dir>/status, or 500 when the request does not decode.

ftp: pyftpdlib with one account, read-only, optionally throttled and with an idle timeout. Every
command is logged (the password masked), and every connection's start and end, so tests can tell
whether a login or a RETR happened and whether the server dropped a connection.

Both write <ready-file> with their port once they listen. Standard library and pyftpdlib only.
"""

import argparse
import http.server
import os
import random
import sys
import urllib.parse


def log_line(path, text):
    with open(path, "a", encoding="utf-8") as log:
        log.write(text + "\n")


def unscramble(text, multiplier):
    pieces = text.split(" ")
    if len(pieces) < 2:
        return b""
    factor = float(pieces[-1]) / multiplier
    return bytes(int(float(piece) / factor + 0.5) & 0xFF for piece in pieces[:-1])


def scramble(data, args):
    draws = sum(random.randint(0, args.draw_bound) for _ in range(3))
    factor = (draws + args.offset) / args.divisor
    numbers = ["%g" % (byte * factor) for byte in data]
    numbers.append("%g" % (factor * args.multiplier))
    return " ".join(numbers).encode("ascii")


def decode_blocks(line, modulus, exponent):
    text = bytearray()
    for number in line.decode("ascii").split(" "):
        value = pow(int(number), exponent, modulus)
        if value > modulus // 2:
            value -= modulus
        while value != 0:
            low = value & 0xFF
            signed = low - 256 if low >= 128 else low
            text.append(low)
            value = (value - signed) // 256
    return bytes(text)


def run_http(args):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *unused):
            pass

        def answer(self, status, body=b""):
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("ascii", "replace")
            content_type = self.headers.get("Content-Type", "")
            request = "undecodable"
            try:
                field = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)["data"][0]
                request = decode_blocks(unscramble(field, args.multiplier), args.modulus,
                                        args.private_exponent).decode("utf-8")
            except (ValueError, KeyError, IndexError, ZeroDivisionError, UnicodeDecodeError):
                pass
            log_line(args.log, "POST %s type=%s request=%s" % (self.path, content_type, request))
            if self.path != "/client/index" or content_type != "application/x-www-form-urlencoded" \
                    or request != '["getupdate","kelm"] ':
                self.answer(500)
                return
            status_file = os.path.join(args.dir, "status")
            if os.path.exists(status_file):
                with open(status_file, encoding="ascii") as status:
                    self.answer(int(status.read().strip()))
                return
            with open(os.path.join(args.dir, "reply.xml"), "rb") as reply:
                self.answer(200, scramble(reply.read(), args))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    ready(args, server.server_address[1])
    server.serve_forever()


def run_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    class Handler(FTPHandler):
        def on_connect(self):
            log_line(args.log, "CONNECT")

        def on_disconnect(self):
            log_line(args.log, "DISCONNECT")

        def pre_process_command(self, line, cmd, arg):
            log_line(args.log, "PASS ****" if cmd == "PASS" else ("%s %s" % (cmd, arg)).strip())
            return super().pre_process_command(line, cmd, arg)

        def on_login(self, username):
            log_line(args.log, "LOGIN " + username)

        def on_login_failed(self, username, password):
            log_line(args.log, "LOGIN FAILED " + username)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "rig ready"
    if args.idle_timeout:
        Handler.timeout = args.idle_timeout
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            write_limit = args.throttle
        Handler.dtp_handler = Throttled
    server = FTPServer(("127.0.0.1", args.port), Handler)
    ready(args, args.port)
    # pyftpdlib's epoll loop turns a due timer's zero wait into "wait for ever", so the idle timer
    # would only fire on the next socket event: with an idle timeout the loop polls on a short cycle.
    server.serve_forever(timeout=0.1 if args.idle_timeout else None, handle_exit=False)


def ready(args, port):
    with open(args.ready_file + ".part", "w", encoding="ascii") as marker:
        marker.write(str(port))
    os.replace(args.ready_file + ".part", args.ready_file)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["http", "ftp"])
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--dir")
    parser.add_argument("--modulus", type=int)
    parser.add_argument("--private-exponent", type=int)
    parser.add_argument("--multiplier", type=float)
    parser.add_argument("--draw-bound", type=int)
    parser.add_argument("--offset", type=float)
    parser.add_argument("--divisor", type=float)
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--root")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--idle-timeout", type=int, default=0)
    args = parser.parse_args()
    sys.stderr = open(os.devnull, "w")
    if args.mode == "http":
        run_http(args)
    else:
        run_ftp(args)


if __name__ == "__main__":
    main()
