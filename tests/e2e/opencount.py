"""Counts the opens of one file, through inotify, from when it prints "watching" until it is
terminated; then prints the count.

opencount.py FILE

Each open is followed by its close in the events, so two opens in turn are never merged into one;
only two at once could be, and the clock never holds the file open twice.
"""
import ctypes
import os
import select
import signal
import struct
import sys

IN_OPEN = 0x20
IN_CLOSE_WRITE = 0x08
IN_CLOSE_NOWRITE = 0x10
EVENT = struct.Struct("iIII")


def main(path):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK)
    if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(path), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0:
        sys.exit(f"opencount: cannot watch {path}: {os.strerror(ctypes.get_errno())}")
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    print("watching", flush=True)
    opens = 0

    def read_events():
        nonlocal opens
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            return
        at = 0
        while at < len(data):
            _, mask, _, length = EVENT.unpack_from(data, at)
            opens += bool(mask & IN_OPEN)
            at += EVENT.size + length

    while not stopping:
        try:
            select.select([fd], [], [], 0.5)
        except InterruptedError:
            pass
        read_events()
    read_events()
    print(opens, flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
