#!/usr/bin/env python3
"""Launch to the first frame with the photograph, for a camera's JPEG, a phone's HEIC and no picture.

Run through bench/run.sh. Each case starts the clock on a private Xvfb without a window manager
while framewatch takes the screen as fast as the server gives it; the figure is the time from the
launch to the first frame whose photograph shows (for no picture, to the window's first frame). The
first start has an empty cache folder, the second the one the first left. Beside them: the minimal
Qt window's map, the file's own decoding by djpeg -scale 1/8 or heif-convert, and the resident
memory at start without a picture against the minimal window's. Medians of the rounds.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent


def log(text):
    print(text, file=sys.stderr, flush=True)


def frames(path):
    """(milliseconds, width, pixels) of each frame framewatch kept."""
    with open(path, "rb") as file:
        while True:
            header = file.readline()
            if not header:
                return
            _, width, height, ms = header.split()
            pixels = file.read(int(width) * int(height) * 4)
            # The frame being written is left for the next read.
            if len(pixels) == int(width) * int(height) * 4:
                yield float(ms), int(width), pixels


def rgb(frame, width, x, y):
    at = (y * width + x) * 4
    return frame[at + 2], frame[at + 1], frame[at]


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def window_origin(display):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=display, capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"Sorvane"' in line:
            window = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", window], env=display, capture_output=True, text=True).stdout
            values = {k.strip(): v.strip() for k, _, v in (l.partition(":") for l in info.splitlines())}
            return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    return None


# Client points of the photograph clear of the captions, and the uncovered column.
PHOTO_POINTS = [(40, 120), (160, 150), (280, 200), (100, 230)]
EDGE_POINT = (321, 120)


class Bench:
    def __init__(self, options):
        self.options = options
        self.work = Path(tempfile.mkdtemp(prefix="sorvane-startpicture."))
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        number = self.xvfb.stdout.readline().strip().decode()
        self.display = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8",
                            TZ="America/St_Johns", HOME=str(self.work / "home"))
        (self.work / "home").mkdir()

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def folder(self, picture):
        folder = self.work / "program"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        shutil.copy(self.options.clock, folder / "sorvane")
        if picture:
            lines = ["\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", "14.25", "True", "False", "False", "False", "255",
                     str(picture)]
            (folder / "sorvane.dat").write_bytes("".join(l + "\r\n" for l in lines).encode("cp932"))
        return folder

    def first_frame(self, picture, cache):
        """Milliseconds from the launch to the first frame with the photograph (or the window)."""
        folder = self.folder(picture)
        out, stop = self.work / "frames", self.work / "stop"
        for path in (out, stop, Path(str(out) + ".started")):
            path.unlink(missing_ok=True)
        watch = subprocess.Popen([self.options.framewatch, str(out), str(stop), "100000"], env=self.display)
        while not Path(str(out) + ".started").exists():
            if watch.poll() is not None:
                raise RuntimeError("framewatch ended")
            time.sleep(0.001)
        env = dict(self.display, XDG_CACHE_HOME=str(cache))
        launched = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
        clock = subprocess.Popen([str(folder / "sorvane")], env=env, cwd="/", stderr=subprocess.DEVNULL)
        origin = None
        # Until the window shows its photograph, or, without a picture, its face colour.
        for _ in range(6000):
            origin = origin or window_origin(self.display)
            if origin and self.complete(out, origin, picture):
                break
            time.sleep(0.01)
        stop.touch()
        watch.wait()
        clock.send_signal(signal.SIGKILL)
        clock.wait()
        # The next start must not find this one's window still on the screen.
        for _ in range(3000):
            if not window_origin(self.display):
                break
            time.sleep(0.01)
        if not origin:
            raise RuntimeError("the clock's window did not show")
        kept = list(frames(out))
        last_ms, width, last = kept[-1]
        left, top = origin
        face = rgb(last, width, left + EDGE_POINT[0], top + EDGE_POINT[1])
        photo = [rgb(last, width, left + x, top + y) for x, y in PHOTO_POINTS]
        for ms, width, frame in kept:
            if not near(rgb(frame, width, left + EDGE_POINT[0], top + EDGE_POINT[1]), face, 6):
                continue
            if all(near(rgb(frame, width, left + x, top + y), colour, 12) for (x, y), colour in zip(PHOTO_POINTS, photo)):
                return ms - launched
        raise RuntimeError("no frame showed the photograph")

    @staticmethod
    def complete(out, origin, picture):
        kept = list(frames(out))
        if not kept:
            return False
        _, width, last = kept[-1]
        left, top = origin
        edge = rgb(last, width, left + EDGE_POINT[0], top + EDGE_POINT[1])
        centre = rgb(last, width, left + PHOTO_POINTS[1][0], top + PHOTO_POINTS[1][1])
        if picture is None:
            return min(edge) > 100
        return min(edge) > 100 and not near(centre, edge, 40)

    def minimal_map(self):
        result = subprocess.run([str(Path(self.options.helpers) / "mapwait"), "--kill", "--",
                                 str(Path(self.options.helpers) / "minimalwindow")],
                                env=self.display, capture_output=True, text=True, check=True)
        return float(result.stdout.split()[0])

    def resident_kib(self, program, env):
        waiter = subprocess.Popen([str(Path(self.options.helpers) / "mapwait"), "--", program],
                                  env=env, stdout=subprocess.PIPE, text=True)
        ms, pid = waiter.stdout.readline().split()
        status = Path(f"/proc/{pid}/status").read_text()
        kib = int(next(l for l in status.splitlines() if l.startswith("VmRSS")).split()[1])
        os.kill(int(pid), signal.SIGKILL)
        waiter.wait()
        return kib

    @staticmethod
    def own_decoding(command):
        started = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return (time.monotonic() - started) * 1000


def make_pictures(folder):
    folder.mkdir(parents=True, exist_ok=True)
    jpeg, heic = folder / "camera-6000x4000.jpg", folder / "phone-4000x3000.heic"
    if not jpeg.exists():
        log("making the 24-megapixel JPEG")
        subprocess.run(["convert", "-size", "1500x1000", "gradient:rgb(200,40,40)-rgb(40,40,200)", "-attenuate",
                        "0.6", "+noise", "Gaussian", "-filter", "Triangle", "-resize", "6000x4000!", "-quality",
                        "92", str(jpeg)], check=True)
    if not heic.exists():
        log("making the 12-megapixel HEIC")
        png = folder / "phone.png"
        subprocess.run(["convert", "-size", "1000x750", "gradient:rgb(40,180,60)-rgb(20,60,220)", "-attenuate",
                        "0.6", "+noise", "Gaussian", "-filter", "Triangle", "-resize", "4000x3000!", str(png)],
                       check=True)
        subprocess.run(["heif-enc", "-q", "85", str(png), "-o", str(heic)], check=True, stdout=subprocess.DEVNULL)
        png.unlink()
    return jpeg, heic


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clock", required=True)
    parser.add_argument("--helpers", required=True, help="the folder with mapwait and minimalwindow")
    parser.add_argument("--framewatch", required=True)
    parser.add_argument("--images", default=str(HERE / "build-images"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--output", default=str(HERE / "results" / "start-picture.md"))
    options = parser.parse_args()
    jpeg, heic = make_pictures(Path(options.images))
    bench = Bench(options)
    rows = {}

    def add(name, value):
        rows.setdefault(name, []).append(value)

    try:
        for number in range(options.rounds):
            log(f"round {number + 1}")
            add("minimal Qt window, launch to map", bench.minimal_map())
            add("djpeg -scale 1/8, 24 MP JPEG", bench.own_decoding(["djpeg", "-scale", "1/8", "-outfile", "/dev/null",
                                                                      str(jpeg)]))
            add("heif-convert, 12 MP HEIC", bench.own_decoding(["heif-convert", str(heic),
                                                                 str(bench.work / "converted.png")]))
            for label, picture in (("no picture", None), ("24 MP JPEG", jpeg), ("12 MP HEIC", heic)):
                cache = bench.work / "cache"
                shutil.rmtree(cache, ignore_errors=True)
                add(f"clock, {label}, first start", bench.first_frame(picture, cache))
                if picture:
                    add(f"clock, {label}, second start", bench.first_frame(picture, cache))
            add("RSS KiB at start: minimal Qt window", bench.resident_kib(
                str(Path(options.helpers) / "minimalwindow"), bench.display))
            add("RSS KiB at start: clock, no picture", bench.resident_kib(
                str(bench.folder(None) / "sorvane"), dict(bench.display, XDG_CACHE_HOME=str(bench.work / "cache"))))
    finally:
        bench.close()
    lines = ["| case | median | rounds |", "|---|---|---|"]
    for name, values in rows.items():
        lines.append(f"| {name} | {statistics.median(values):.0f} | {', '.join(f'{v:.0f}' for v in values)} |")
    text = "\n".join(lines) + "\n"
    Path(options.output).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
