#!/usr/bin/env python3
"""tests/update/https_server.py WORK_DIR: the download jobs' test server.

Makes a test CA and a server certificate for 127.0.0.1 and localhost in WORK_DIR with the
openssl command, then serves HTTPS on 127.0.0.1 at a free port, which it prints as the first
line of its standard output. Every request's path is appended to WORK_DIR/requests.log as it
arrives. Paths:
  /bytes/N         200 with N bytes of "x"
  /status/N        status N with a short body
  /empty           200 with an empty body
  /redirect/N      a chain of N redirects ending in 200 "ok"
  /to-http         a redirect to plain http
  /slow/MS         200 "late" after MS milliseconds
  anything else    the file WORK_DIR/files/PATH, or 404; while WORK_DIR/held/PATH exists
                   (up to 10 s) the answer waits
"""
import http.server
import os
import ssl
import subprocess
import sys
import time

work = sys.argv[1]
files = os.path.join(work, "files")
log_path = os.path.join(work, "requests.log")


def make_certificates():
    def run(*args):
        subprocess.run(["openssl", *args], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Varnel Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(work, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(log_path, "a") as log:
            log.write(self.path + "\n")
        parts = self.path.split("/")
        kind = parts[1] if len(parts) > 1 else ""
        arg = parts[2] if len(parts) > 2 else ""
        if kind == "bytes":
            self.answer(200, b"x" * int(arg))
        elif kind == "status":
            self.answer(int(arg), b"whatever the body says")
        elif kind == "empty":
            self.answer(200)
        elif kind == "redirect":
            n = int(arg)
            if n == 0:
                self.answer(200, b"ok")
            else:
                self.answer(302, headers=[("Location", "/redirect/%d" % (n - 1))])
        elif kind == "to-http":
            port = self.server.server_address[1]
            self.answer(302, headers=[("Location", "http://127.0.0.1:%d/redirect/0" % port)])
        elif kind == "slow":
            time.sleep(int(arg) / 1000.0)
            self.answer(200, b"late")
        else:
            relative = self.path.lstrip("/").split("?")[0]
            path = os.path.normpath(os.path.join(files, relative))
            held = os.path.join(work, "held", relative)
            give_up = time.monotonic() + 10
            while os.path.exists(held) and time.monotonic() < give_up:
                time.sleep(0.01)
            if path.startswith(files + os.sep) and os.path.isfile(path):
                with open(path, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"not here")


def main():
    os.makedirs(files, exist_ok=True)
    make_certificates()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(work, "server.pem"), os.path.join(work, "server.key"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # The handshake then happens on the first read, in the request's own thread.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
