"""Loopback HTTP server for the download tests: prints its port, then serves a
fixed set of routes on 127.0.0.1 until stdin closes or two minutes pass."""
import http.server
import select
import sys
import threading
import time
import urllib.parse

BODY = bytes((i * 7 + i // 251) & 0xFF for i in range(5000))
REACHED = set()  # ids of /stall-* requests that reached their stall


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=None, length=True):
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        if not length:
            self.close_connection = True

    def stall(self, stage_id):
        """Sends nothing more until the client goes away (bounded)."""
        REACHED.add(stage_id)
        select.select([self.connection], [], [], 60)
        self.close_connection = True

    def do_GET(self):
        path = self.path.split("?")[0]
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        stage_id = query.get("id", [""])[0]
        if path == "/ok":
            self.answer(200, BODY)
        elif path == "/empty":
            self.answer(200, b"")
        elif path == "/auth":
            self.answer(401, b"who are you", {"WWW-Authenticate": 'Basic realm="x"'})
        elif path == "/error":
            self.answer(500, b"server error page")
        elif path == "/nolength":
            self.answer(200, BODY, length=False)
        elif path == "/redirect":
            self.answer(302, b"", {"Location": "/ok"})
        elif path == "/redirect-ftp":
            self.answer(302, b"", {"Location": "ftp://127.0.0.1/file"})
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", query.get("announce", ["5000"])[0])
            self.end_headers()
            self.wfile.write(BODY[:1000])
            self.wfile.flush()
            self.close_connection = True
        elif path == "/slow":
            # A first chunk, then a trickle until the client goes away (bounded).
            self.send_response(200)
            self.send_header("Content-Length", "10000")
            self.end_headers()
            try:
                self.wfile.write(bytes(4096))
                self.wfile.flush()
                for _ in range(600):
                    time.sleep(0.05)
                    self.wfile.write(bytes(1))
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif path == "/stall-answer":
            # Connected, but no answer at all.
            self.stall(stage_id)
        elif path == "/stall-headers":
            # The headers, then no byte of the body.
            self.send_response(200)
            self.send_header("Content-Length", "10000")
            self.end_headers()
            self.wfile.flush()
            self.stall(stage_id)
        elif path == "/stall-body":
            # Part of the body, then nothing.
            self.send_response(200)
            self.send_header("Content-Length", "10000")
            self.end_headers()
            self.wfile.write(BODY[:3000])
            self.wfile.flush()
            self.stall(stage_id)
        elif path.startswith("/reached/"):
            self.answer(200 if path[len("/reached/"):] in REACHED else 404, b"")
        else:
            self.answer(404, b"not found")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    done = threading.Event()

    def watch_stdin():
        sys.stdin.read()
        done.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    done.wait(120)
    server.shutdown()


if __name__ == "__main__":
    main()
