#!/usr/bin/python3
"""A speech-dispatcher output module that writes down what it is given to say
instead of saying it.

speech-dispatcher starts it and talks to it over stdin and stdout (its output
module protocol). Each message is one JSON line in TINTORA_SPEECH_RECORD:
    {"t": when, "event": "speak", "id": n, "kind": "text", "text": ..., "seconds": s}
    {"t": when, "event": "end" | "stop", "id": n}
`seconds` is how long espeak-ng takes to say the text at 175 words a
minute. The module "speaks" for that long times the factor written in
TINTORA_SPEECH_SCALE (a file, read at each message, so a test can slow it to
real time where a key must land during speech), then reports the end; a
STOP from speech-dispatcher (Orca cancelling) ends it at once, and is
written down, so cut speech is seen.
"""

import html
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import wave

RECORD = os.environ.get("TINTORA_SPEECH_RECORD", os.devnull)
SCALE_FILE = os.environ.get("TINTORA_SPEECH_SCALE", "")
# No one message holds up the test for long, whatever the scale
LONGEST = 10.0
WORDS_PER_MINUTE = "175"

KINDS = {"SPEAK": "text", "CHAR": "char", "KEY": "key", "SOUND_ICON": "sound_icon"}

lock = threading.Lock()
durations = {}
speaking = None      # (id, threading.Event that stops it)
next_id = 0


def send(*lines):
    with lock:
        for line in lines:
            sys.stdout.write(line + "\n")
        sys.stdout.flush()


def record(**entry):
    entry = dict(t=time.time(), **entry)
    with open(RECORD, "a") as f:
        f.write(json.dumps(entry) + "\n")


def plain(text):
    """Text as it would be heard: SSML's tags out, its entities read."""
    return html.unescape(re.sub(r"<[^>]*>", "", text)).strip()


def seconds_to_say(text):
    if not text:
        return 0.0
    if text not in durations:
        with tempfile.NamedTemporaryFile(suffix=".wav") as f:
            subprocess.run(["espeak-ng", "-s", WORDS_PER_MINUTE, "-w", f.name, "--stdin"], input=text.encode(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            try:
                with wave.open(f.name) as w:
                    durations[text] = w.getnframes() / w.getframerate()
            except (wave.Error, EOFError):
                durations[text] = 0.0
    return durations[text]


def scale():
    try:
        with open(SCALE_FILE) as f:
            return float(f.read().strip() or 1)
    except (OSError, ValueError):
        return 1.0


def read_block():
    """The lines up to a lone ".", with the protocol's leading-dot escape undone."""
    lines = []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == ".":
            break
        lines.append(line[1:] if line.startswith("..") else line)
    return lines


def speak(kind, lines):
    global speaking, next_id
    text = plain("\n".join(lines))
    if kind == "char" and text == "space":
        text = " "
    stop_speaking()
    next_id += 1
    ident, stopped = next_id, threading.Event()
    seconds = seconds_to_say(text if kind != "sound_icon" else "")
    send("200 OK SPEAKING")
    with lock:
        speaking = (ident, stopped)
    record(event="speak", id=ident, kind=kind, text=text, seconds=round(seconds, 3))
    send("701 BEGIN")

    def finish():
        global speaking
        # the scale is read again as it goes: a test that speeds speech up
        # again does not wait out what it slowed down
        started = time.monotonic()
        while not stopped.wait(0.05):
            if time.monotonic() - started >= min(seconds * scale(), LONGEST):
                break
        else:
            return
        with lock:
            if speaking is None or speaking[0] != ident:
                return
            speaking = None
        record(event="end", id=ident)
        send("702 END")

    threading.Thread(target=finish, daemon=True).start()


def stop_speaking(reply=None):
    global speaking
    with lock:
        current, speaking = speaking, None
    if current is None:
        return
    current[1].set()
    record(event="stop", id=current[0])
    if reply:
        send(reply)


def settings(kind):
    send("207 OK RECEIVING %sSETTINGS" % kind)
    read_block()


def main():
    if sys.stdin.readline() != "INIT\n":
        return 3
    send("299-recording module ready", "299 OK LOADED SUCCESSFULLY")
    for line in sys.stdin:
        command = line.rstrip("\n")
        if command in ("SPEAK", "CHAR", "KEY", "SOUND_ICON"):
            send("202 OK RECEIVING MESSAGE")
            speak(KINDS[command], read_block())
        elif command == "STOP":
            stop_speaking("703 STOP")
        elif command == "PAUSE":
            stop_speaking("704 PAUSE")
        elif command == "SET":
            settings("")
            send("203 OK SETTINGS RECEIVED")
        elif command == "AUDIO":
            settings("AUDIO ")
            send("203 OK AUDIO INITIALIZED")
        elif command == "LOGLEVEL":
            settings("LOGLEVEL ")
            send("203 OK LOGLEVEL SET")
        elif command.startswith("DEBUG"):
            send("200 OK DEBUGGING " + ("ON" if " ON" in command else "OFF"))
        elif command == "LIST VOICES":
            send("200-recorder\ten\tnone", "200 OK VOICE LIST SENT")
        elif command == "QUIT":
            stop_speaking()
            send("210 OK QUIT")
            return 0
        else:
            send("300 ERR UNKNOWN COMMAND")
    return 0


if __name__ == "__main__":
    sys.exit(main())
