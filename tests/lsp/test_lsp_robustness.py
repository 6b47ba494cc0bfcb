"""tintora --lsp against a client that speaks nonsense, written byte by byte:
broken framing, JSON that is not JSON or nested to no end, a 100 MB message,
text that is not UTF-8, messages that are not requests. Each gets an error
answer or a log message and the server goes on answering; memory stays
bounded while documents open and close."""

import json
import os
import queue
import subprocess
import threading
import time
import unittest

APP = os.environ["TINTORA_APP"]


class RawServer:
    """The server on pipes, and the framed messages it writes, read as they come"""

    def __init__(self):
        self.process = subprocess.Popen([APP, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.messages = queue.Queue()
        self.passed_over = []       # notifications met while waiting for an answer
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        out = self.process.stdout
        while True:
            headers = {}
            while True:
                line = out.readline()
                if not line:
                    return
                line = line.rstrip(b"\r\n")
                if not line:
                    break
                name, _, value = line.partition(b":")
                headers[name.strip().lower()] = value.strip()
            self.messages.put(json.loads(out.read(int(headers[b"content-length"]))))

    def write(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def next(self, timeout=30):
        return self.messages.get(timeout=timeout)

    def answer_to(self, request_id, timeout=30):
        """The response to a request, skipping notifications before it"""
        deadline = time.monotonic() + timeout
        while True:
            message = self.next(max(0.1, deadline - time.monotonic()))
            if message.get("id") == request_id and "method" not in message:
                return message
            self.passed_over.append(message)

    def logs(self):
        """The log messages so far, once each"""
        while not self.messages.empty():
            self.passed_over.append(self.messages.get_nowait())
        found = [m["params"]["message"] for m in self.passed_over if m.get("method") == "window/logMessage"]
        self.passed_over.clear()
        return found

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))

    def finish(self):
        self.send({"jsonrpc": "2.0", "id": "bye", "method": "shutdown"})
        self.answer_to("bye")
        self.send({"jsonrpc": "2.0", "method": "exit"})
        return self.process.wait(timeout=30)


def initialised():
    server = RawServer()
    server.send({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"capabilities": {}}})
    assert "capabilities" in server.answer_to(0)["result"]
    return server


class NonsenseTests(unittest.TestCase):
    def setUp(self):
        self.server = initialised()
        self.addCleanup(lambda: self.server.process.kill())

    def still_answers(self, request_id):
        """The server is alive and in step: a request gets its own answer"""
        self.server.send({"jsonrpc": "2.0", "id": request_id, "method": "no/such/method"})
        self.assertEqual(self.server.answer_to(request_id)["error"]["code"], -32601)

    def test_broken_json_and_messages_that_are_not_requests_get_error_answers(self):
        cases = {
            "not JSON": (b"{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\":", -32700),
            "nested to no end": (b"[" * 100000 + b"]" * 100000, -32700),
            "an array": (b"[1, 2, 3]", -32600),
            "a number": (b"42", -32600),
            "no method": (b"{\"jsonrpc\": \"2.0\", \"id\": 5}", -32600),
            "an id that is an object": (b"{\"jsonrpc\": \"2.0\", \"id\": {}, \"method\": \"shutdown\"}", -32600),
        }
        for n, (name, (body, code)) in enumerate(cases.items()):
            with self.subTest(name):
                self.server.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                answer = self.server.next()
                self.assertEqual(answer["error"]["code"], code, answer)
                self.still_answers(100 + n)

    def test_broken_framing_is_logged_and_stepped_over(self):
        cases = {
            "no Content-Length": b"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n",
            "a Content-Length that is not a number": b"Content-Length: twelve\r\n\r\n",
            "a header line without a colon": b"Hello there\r\n\r\n",
            "a header line of 10,000 bytes": b"X-Long: " + b"x" * 10000 + b"\r\n\r\n",
        }
        for n, (name, data) in enumerate(cases.items()):
            with self.subTest(name):
                self.server.write(data)
                self.still_answers(200 + n)
                self.assertTrue(any(log.startswith("tintora: skipped") for log in self.server.logs()))

    def test_a_100_mb_message_is_read_past_without_holding_it(self):
        size = 100 * 1024 * 1024
        before = self.server.rss_kib()
        self.server.write(b"Content-Length: %d\r\n\r\n" % size)
        chunk = b" " * (1024 * 1024)
        for _ in range(100):
            self.server.write(chunk)
        self.still_answers(300)
        self.assertTrue(any("more than the 64 MiB allowed" in log for log in self.server.logs()))
        self.assertLess(self.server.rss_kib() - before, 32 * 1024, "the message was held in memory")

    def test_text_that_is_not_utf8_and_positions_past_the_end(self):
        uri = "file:///bad.cpp"
        body = (b'{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": '
                b'{"uri": "file:///bad.cpp", "languageId": "cpp", "version": 1, '
                b'"text": "/* \xff\xfe\xc3 */ auto c = juce::Colour (0x1e90ff);"}}}')
        self.server.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.server.send({"jsonrpc": "2.0", "id": 1, "method": "textDocument/documentColor",
                          "params": {"textDocument": {"uri": uri}}})
        colours = self.server.answer_to(1)["result"]
        self.assertEqual(len(colours), 1)
        self.assertEqual(colours[0]["color"]["alpha"], 0)

        edits = [
            {"range": {"start": {"line": 50, "character": 0}, "end": {"line": 60, "character": 9}}, "text": "\n"},
            {"range": {"start": {"line": 0, "character": 9999}, "end": {"line": 0, "character": 5}}, "text": "x"},
            {"range": {"start": {"line": -1, "character": 0}, "end": {"line": 0, "character": 0}}, "text": "y"},
        ]
        for n, edit in enumerate(edits):
            self.server.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                              "params": {"textDocument": {"uri": uri, "version": 2 + n}, "contentChanges": [edit]}})
        for n, params in enumerate([
                {"textDocument": {"uri": uri}, "position": {"line": 1 << 40, "character": 3}},
                {"textDocument": {"uri": uri}, "position": {"line": "one", "character": 3}},
                {"textDocument": {"uri": uri}, "range": {"start": {}, "end": {}}, "context": {}},
                {"textDocument": {}}]):
            method = "textDocument/hover" if "position" in params else "textDocument/codeAction"
            self.server.send({"jsonrpc": "2.0", "id": 10 + n, "method": method, "params": params})
            answer = self.server.answer_to(10 + n)
            self.assertTrue("result" in answer or answer["error"]["code"] == -32602, answer)
        self.assertEqual(self.server.finish(), 0)

    def test_escaped_characters_beyond_u_ffff_count_as_editors_count_them(self):
        # json.dumps escapes everything beyond ASCII: the emoji goes as a
        # surrogate pair, \ud83d\ude00, which must read as one character of
        # two UTF-16 units; half a pair reads as U+FFFD, one unit
        for text, column in (("/* \U0001F600 */ auto c = juce::Colours::red;", 18),
                             ("/* \ud83d */ auto c = juce::Colours::red;", 17)):
            uri = f"file:///escaped{column}.cpp"
            self.server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                              "params": {"textDocument": {"uri": uri, "languageId": "cpp", "version": 1, "text": text}}})
            self.server.send({"jsonrpc": "2.0", "id": column, "method": "textDocument/documentColor",
                              "params": {"textDocument": {"uri": uri}}})
            colours = self.server.answer_to(column)["result"]
            self.assertEqual(colours[0]["range"]["start"]["character"], column, text)

    def test_memory_stays_bounded_as_documents_open_and_close(self):
        text = "auto c = juce::Colour (0xff1e90ff);\n" * 30000        # about 1 MB
        rss = []
        for n in range(120):
            uri = f"file:///doc{n}.cpp"
            self.server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                              "params": {"textDocument": {"uri": uri, "languageId": "cpp", "version": 1, "text": text}}})
            self.server.send({"jsonrpc": "2.0", "method": "textDocument/didClose", "params": {"textDocument": {"uri": uri}}})
            # Each document handled before the next is sent: documents queued
            # faster than they are analysed would measure the queue's peak
            # (how fast this machine is), not what each one leaves behind
            self.still_answers(400 + n)
            if n % 20 == 19:
                rss.append(self.server.rss_kib())
        # The first rounds settle the allocator; after that, no growth with
        # each document
        self.assertLess(rss[-1] - rss[1], 16 * 1024, rss)

    def test_documents_full_of_colours_are_followed_within_a_bound(self):
        # 16 MiB of nothing but colours: 883,000 of them a document
        line = "Colour (0x1e90ff);\n"
        text = line * ((16 * 1024 * 1024 - 100) // len(line))
        for n in range(2):
            uri = f"file:///colours{n}.cpp"
            self.server.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                              "params": {"textDocument": {"uri": uri, "languageId": "cpp", "version": 1, "text": text}}})
            self.server.send({"jsonrpc": "2.0", "id": 500 + n, "method": "textDocument/documentColor",
                              "params": {"textDocument": {"uri": uri}}})
            colours = self.server.answer_to(500 + n, timeout=300)["result"]
            self.assertEqual(len(colours), 25000)
            self.assertEqual(colours[-1]["range"]["start"]["line"], 24999)
            self.assertIn(f"tintora: {uri} holds {len(text) // len(line)} colours: only the first 25000 are followed",
                          self.server.logs())
        with open(f"/proc/{self.server.process.pid}/status") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        self.assertLess(peak, 1024 * 1024, "peak memory, KiB")

    def test_the_inputs_end_without_exit_ends_the_server_with_1(self):
        self.server.process.stdin.close()
        self.assertEqual(self.server.process.wait(timeout=30), 1)


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def blocked_in(pid):
    """What each of the server's threads is blocked in: "read", "write",
    "futex" or something else (a number), by the system call the kernel shows"""
    names = {0: "read", 1: "write", 20: "write", 202: "futex"}     # x86-64: read, write, writev, futex
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/syscall") as f:
                field = f.read().split()[0]
        except (OSError, IndexError):
            continue
        found[int(tid)] = names.get(int(field), field) if field.lstrip("-").isdigit() else field
    return found


def wait_until(condition, what, timeout=120):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout} s for {what}")
        time.sleep(0.05)


class StalledClientTests(unittest.TestCase):
    """A client that stops reading the server's answers: the server blocks
    writing, and what it reads meanwhile must stay bounded and in order"""

    def setUp(self):
        if os.uname().machine != "x86_64":
            self.skipTest("reads x86-64 system call numbers")
        self.process = subprocess.Popen([APP, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.addCleanup(self.process.kill)
        self.write(frame({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {"capabilities": {}}}))
        # An answer far larger than a pipe holds: the server's main thread is
        # then blocked writing it until the client reads
        text = "auto c = juce::Colour (0xff1e90ff);\n" * 40000
        self.write(frame({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                          "params": {"textDocument": {"uri": "file:///big.cpp", "languageId": "cpp", "version": 1, "text": text}}}))
        self.write(frame({"jsonrpc": "2.0", "id": 1, "method": "textDocument/documentColor",
                          "params": {"textDocument": {"uri": "file:///big.cpp"}}}))
        wait_until(lambda: blocked_in(self.process.pid).get(self.process.pid) == "write", "the server to block writing")

    def write(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def reader_is(self, state):
        return any(tid != self.process.pid and what == state for tid, what in blocked_in(self.process.pid).items())

    def answers(self):
        """Every message the server writes, once the client reads again"""
        out = self.process.stdout
        while True:
            header = out.readline()
            if not header:
                return
            length = int(header.split(b":")[1])
            out.readline()
            yield json.loads(out.read(length))

    def test_a_cancel_reaches_a_waiting_request_after_thousands_of_stale_ones(self):
        # Cancels of requests answered long ago (the ordinary race), and of
        # ids never sent: all stale, none may crowd out the one that matters
        stale = b"".join(frame({"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": n}}) for n in range(10000))
        self.write(stale)
        self.write(frame({"jsonrpc": "2.0", "id": "wanted", "method": "textDocument/hover",
                          "params": {"textDocument": {"uri": "file:///big.cpp"}, "position": {"line": 0, "character": 10}}}))
        self.write(frame({"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": "wanted"}}))
        # Everything read: the reading thread waits for more input
        wait_until(lambda: self.reader_is("read"), "the reading thread to have read everything")
        for message in self.answers():
            if message.get("id") == "wanted":
                self.assertEqual(message["error"]["code"], -32800, message)
                return
        self.fail("no answer to the cancelled request")

    def test_messages_waiting_are_bounded_in_bytes(self):
        # Thirty documents of 8 MiB: the reading thread stops taking them
        # once those waiting hold its bound, and the client's writes wait
        filler = "// " + "x" * 76 + "\n"
        text = filler * (8 * 1024 * 1024 // len(filler))
        messages = [frame({"jsonrpc": "2.0", "method": "textDocument/didOpen",
                           "params": {"textDocument": {"uri": f"file:///doc{n}.cpp", "languageId": "cpp", "version": 1,
                                                       "text": text}}}) for n in range(30)]
        sent = []

        def send_all():
            for message in messages:
                try:
                    self.write(message)
                except (BrokenPipeError, ValueError):
                    return
                sent.append(len(message))

        writer = threading.Thread(target=send_all, daemon=True)
        writer.start()
        wait_until(lambda: self.reader_is("futex") or not writer.is_alive(), "the reading thread to stop taking messages")
        self.assertTrue(writer.is_alive(), "every message was taken while none could be answered")
        with open(f"/proc/{self.process.pid}/io") as io:
            taken = next(int(line.split()[1]) for line in io if line.startswith("rchar:"))
        self.assertLess(taken, 200 * 1024 * 1024)
        self.assertLess(self.rss_kib(), 600 * 1024)

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


class EndingTests(unittest.TestCase):
    def test_messages_after_exit_do_not_crash_the_server_on_its_way_out(self):
        # The reading thread is still reading these when the server ends
        after = b"".join(frame({"jsonrpc": "2.0", "id": n, "method": "textDocument/hover",
                                "params": {"textDocument": {"uri": "file:///a.cpp"},
                                           "position": {"line": n, "character": 0}, "padding": {"k%d" % i: i for i in range(200)}}})
                         for n in range(50))
        for attempt in range(60):
            with self.subTest(attempt=attempt):
                process = subprocess.Popen([APP, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                try:
                    _, err = process.communicate(frame({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {}})
                                                 + frame({"jsonrpc": "2.0", "id": 1, "method": "shutdown"})
                                                 + frame({"jsonrpc": "2.0", "method": "exit"}) + after, timeout=60)
                except BrokenPipeError:
                    err = b""
                    process.wait(timeout=60)
                self.assertEqual(process.returncode, 0, err.decode(errors="replace"))

    def test_a_client_that_goes_away_ends_the_server_with_1_not_a_signal(self):
        process = subprocess.Popen([APP, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.stdout.close()
        try:
            for n in range(100):
                process.stdin.write(frame({"jsonrpc": "2.0", "id": n, "method": "no/such/method"}))
                process.stdin.flush()
        except BrokenPipeError:
            pass
        self.assertEqual(process.wait(timeout=60), 1)
        self.assertIn(b"the editor has gone", process.stderr.read())


if __name__ == "__main__":
    unittest.main()
