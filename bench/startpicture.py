#!/usr/bin/env python3
"""Launch to the first frame with the photograph, for a camera's JPEG, a phone's HEIC and no picture.

Run through bench/run.sh. Each case starts its program on a private Xvfb without a window manager
while framewatch takes the screen as fast as the server gives it; the figure is the time from the
launch to the first frame whose photograph shows (for no picture, to the window's first painted
frame), and the processor time the program had used by that frame. The minimal Qt window is timed
the same way, to its first painted frame, and to its MapNotify as bench.py times it. The first start
has an empty cache folder, the second the one the first left. Beside them: the file's own decoding
by djpeg -scale 1/8 or heif-convert (to a JPEG), and the resident memory at start without a picture
against the minimal window's.

A busy machine stretches every figure, so each round runs every case once, in turn, and a case is
compared with the others of its own round: the ratios are taken round by round, and their medians
reported, beside the medians of the figures.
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


class Frames:
    """The frames framewatch keeps writing, read as they come: (milliseconds, width, pixels)."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.kept = []

    def read(self):
        if not self.path.exists():
            return self.kept
        with open(self.path, "rb") as file:
            file.seek(self.offset)
            while True:
                header = file.readline()
                if not header.endswith(b"\n"):
                    break
                _, width, height, ms = header.split()
                pixels = file.read(int(width) * int(height) * 4)
                # The frame being written is left for the next read.
                if len(pixels) != int(width) * int(height) * 4:
                    break
                self.kept.append((float(ms), int(width), pixels))
                self.offset = file.tell()
        return self.kept


def processor_ms(path, ms):
    """The processor time framewatch noted for the frame asked for at ms, or None."""
    if not path.exists():
        return None
    for line in path.read_text().splitlines():
        asked, used = (float(v) for v in line.split())
        if abs(asked - ms) < 0.0005:
            return used
    return None


def rgb(frame, width, x, y):
    at = (y * width + x) * 4
    return frame[at + 2], frame[at + 1], frame[at]


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def window_origin(display, title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=display, capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if f'"{title}"' in line:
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
        # The HEIF reader, which the clock loads from beside itself.
        shutil.copy(Path(self.options.clock).parent / "libsorvane_heif.so", folder)
        if picture:
            lines = ["\uff2d\uff33 \u30b4\u30b7\u30c3\u30af", "14.25", "True", "False", "False", "False", "255",
                     str(picture)]
            (folder / "sorvane.dat").write_bytes("".join(l + "\r\n" for l in lines).encode("cp932"))
        return folder

    def first_frame(self, picture, cache):
        """(milliseconds, processor milliseconds) from the clock's launch to its first frame with the
        photograph, or without a picture with the window painted."""
        folder = self.folder(picture)
        points = [EDGE_POINT] + PHOTO_POINTS
        return self.watch([str(folder / "sorvane")], "Sorvane", points, picture is not None,
                          dict(self.display, XDG_CACHE_HOME=str(cache)))

    def minimal_frame(self):
        """The same for the minimal Qt window, to its first painted frame."""
        return self.watch([str(Path(self.options.helpers) / "minimalwindow")], "minimalwindow", [EDGE_POINT],
                          False, self.display)

    def watch(self, command, title, points, photograph, env):
        out, stop, pid_file = self.work / "frames", self.work / "stop", self.work / "pid"
        for path in (out, stop, pid_file, Path(str(out) + ".started"), Path(str(out) + ".cpu")):
            path.unlink(missing_ok=True)
        watch = subprocess.Popen([self.options.framewatch, str(out), str(stop), "100000", str(pid_file)],
                                 env=self.display)
        while not Path(str(out) + ".started").exists():
            if watch.poll() is not None:
                raise RuntimeError("framewatch ended")
            time.sleep(0.001)
        frames = Frames(out)
        launched = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
        program = subprocess.Popen(command, env=env, cwd="/", stderr=subprocess.DEVNULL)
        pid_file.write_text(str(program.pid))
        origin = None
        # Until the window shows its photograph, or, without one, its face colour.
        for _ in range(6000):
            origin = origin or window_origin(self.display, title)
            if origin and self.complete(frames.read(), origin, photograph):
                break
            time.sleep(0.01)
        stop.touch()
        watch.wait()
        program.send_signal(signal.SIGKILL)
        program.wait()
        # The next start must not find this one's window still on the screen.
        for _ in range(3000):
            if not window_origin(self.display, title):
                break
            time.sleep(0.01)
        if not origin:
            raise RuntimeError(f"{title} did not show its window")
        kept = frames.read()
        last_ms, width, last = kept[-1]
        left, top = origin
        final = [rgb(last, width, left + x, top + y) for x, y in points]
        for ms, width, frame in kept:
            if not near(rgb(frame, width, left + points[0][0], top + points[0][1]), final[0], 6):
                continue
            if all(near(rgb(frame, width, left + x, top + y), colour, 12) for (x, y), colour in zip(points, final)):
                return ms - launched, processor_ms(Path(str(out) + ".cpu"), ms)
        raise RuntimeError(f"no frame showed {title} complete")

    @staticmethod
    def complete(kept, origin, photograph):
        if not kept:
            return False
        _, width, last = kept[-1]
        left, top = origin
        edge = rgb(last, width, left + EDGE_POINT[0], top + EDGE_POINT[1])
        centre = rgb(last, width, left + PHOTO_POINTS[1][0], top + PHOTO_POINTS[1][1])
        if not photograph:
            return min(edge) > 100
        return min(edge) > 100 and not near(centre, edge, 40)

    def map_time(self, command, env):
        """(milliseconds, processor milliseconds) from the launch to the window's MapNotify."""
        result = subprocess.run([str(Path(self.options.helpers) / "mapwait"), "--kill", "--"] + command,
                                env=env, capture_output=True, text=True, check=True)
        ms, _, used = result.stdout.split()[:3]
        return float(ms), float(used)

    def resident_kib(self, program, env):
        waiter = subprocess.Popen([str(Path(self.options.helpers) / "mapwait"), "--", program],
                                  env=env, stdout=subprocess.PIPE, text=True)
        ms, pid = waiter.stdout.readline().split()[:2]
        status = Path(f"/proc/{pid}/status").read_text()
        kib = int(next(l for l in status.splitlines() if l.startswith("VmRSS")).split()[1])
        os.kill(int(pid), signal.SIGKILL)
        waiter.wait()
        return kib

    @staticmethod
    def own_decoding(command):
        """(milliseconds, processor milliseconds) of a command run to its end."""
        started = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode:
            raise RuntimeError(f"{command[0]} failed")
        return (time.monotonic() - started) * 1000, (usage.ru_utime + usage.ru_stime) * 1000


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


# The ratios the clock is held to, each taken within a round: (name, numerator, denominators, target);
# several denominators mean the later of them, and for processor time their sum, as the clock does
# both works.
MINIMAL = "minimal Qt window, launch to first frame"
RATIOS = [
    ("no picture against the minimal window", "clock, no picture, first start", [MINIMAL], 1.0),
    ("24 MP JPEG, first start, against the later of the minimal window and djpeg",
     "clock, 24 MP JPEG, first start", [MINIMAL, "djpeg -scale 1/8, 24 MP JPEG"], 1.15),
    ("24 MP JPEG, second start, against the minimal window", "clock, 24 MP JPEG, second start", [MINIMAL], 1.15),
    ("12 MP HEIC, first start, against the later of the minimal window and heif-convert",
     "clock, 12 MP HEIC, first start", [MINIMAL, "heif-convert, 12 MP HEIC"], 1.15),
    ("12 MP HEIC, second start, against the minimal window", "clock, 12 MP HEIC, second start", [MINIMAL], 1.15),
]


def ratio_rows(rows, index):
    """Each ratio's value in each round, from the figures' (milliseconds, processor ms) at index."""
    result = {}
    for name, numerator, denominators, target in RATIOS:
        values = []
        for number, measured in enumerate(rows[numerator]):
            references = [rows[d][number][index] for d in denominators]
            if measured[index] is None or None in references:
                continue
            values.append(measured[index] / (max(references) if index == 0 else sum(references)))
        result[name] = (target, values)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clock", required=True)
    parser.add_argument("--helpers", required=True, help="the folder with mapwait and minimalwindow")
    parser.add_argument("--framewatch", required=True)
    parser.add_argument("--images", default=str(HERE / "build-images"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--output", default=str(HERE / "results" / "start-picture.md"))
    options = parser.parse_args()
    # The programs start in the root folder.
    for name in ("clock", "helpers", "framewatch"):
        setattr(options, name, str(Path(getattr(options, name)).resolve()))
    jpeg, heic = make_pictures(Path(options.images))
    bench = Bench(options)
    rows = {}
    resident = {}

    def add(name, value):
        rows.setdefault(name, []).append(value)

    try:
        for number in range(options.rounds):
            log(f"round {number + 1}")
            add(MINIMAL, bench.minimal_frame())
            add("minimal Qt window, launch to map", bench.map_time(
                [str(Path(options.helpers) / "minimalwindow")], bench.display))
            add("djpeg -scale 1/8, 24 MP JPEG", bench.own_decoding(["djpeg", "-scale", "1/8", "-outfile", "/dev/null",
                                                                      str(jpeg)]))
            add("heif-convert, 12 MP HEIC", bench.own_decoding(["heif-convert", str(heic),
                                                                 str(bench.work / "converted.jpg")]))
            add("clock, no picture, launch to map", bench.map_time(
                [str(bench.folder(None) / "sorvane")], dict(bench.display, XDG_CACHE_HOME=str(bench.work / "cache"))))
            for label, picture in (("no picture", None), ("24 MP JPEG", jpeg), ("12 MP HEIC", heic)):
                cache = bench.work / "cache"
                shutil.rmtree(cache, ignore_errors=True)
                add(f"clock, {label}, first start", bench.first_frame(picture, cache))
                if picture:
                    add(f"clock, {label}, second start", bench.first_frame(picture, cache))
            resident.setdefault("minimal Qt window", []).append(bench.resident_kib(
                str(Path(options.helpers) / "minimalwindow"), bench.display))
            resident.setdefault("clock, no picture", []).append(bench.resident_kib(
                str(bench.folder(None) / "sorvane"), dict(bench.display, XDG_CACHE_HOME=str(bench.work / "cache"))))
    finally:
        bench.close()

    def ms(value):
        return "" if value is None else f"{value:.0f}"

    lines = ["| case | median ms | median processor ms | rounds: ms (processor ms) |", "|---|---|---|---|"]
    for name, values in rows.items():
        walls = [wall for wall, _ in values]
        used = [cpu for _, cpu in values if cpu is not None]
        lines.append(f"| {name} | {statistics.median(walls):.0f} | {ms(statistics.median(used)) if used else ''} | "
                     + ", ".join(f"{wall:.0f} ({ms(cpu)})" for wall, cpu in values) + " |")
    for name, values in resident.items():
        lines.append(f"| RSS KiB at start: {name} | {statistics.median(values):.0f} | | "
                     + ", ".join(str(v) for v in values) + " |")
    lines += ["", "| ratio, round by round | target | median | processor time's median (against the sum) | rounds |",
              "|---|---|---|---|---|"]
    walls, used = ratio_rows(rows, 0), ratio_rows(rows, 1)
    for name, (target, values) in walls.items():
        cpu = used[name][1]
        lines.append(f"| {name} | {target:.2f} | {statistics.median(values):.2f} | "
                     f"{statistics.median(cpu):.2f} | " + ", ".join(f"{v:.2f}" for v in values) + " |"
                     if values and cpu else f"| {name} | {target:.2f} | | | |")
    text = "\n".join(lines) + "\n"
    Path(options.output).write_text(text)
    print(text)


if __name__ == "__main__":
    main()
