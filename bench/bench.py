#!/usr/bin/env python3
"""Measures the clock against xclock and a minimal Qt window on one Xvfb display.

Run through bench/run.sh, which installs what is needed and builds the programs. Every round
launches each program in turn to time its start, then keeps them all ticking side by side for
the idle figures, so that the ratios compare programs measured in the same minutes. Medians of
the rounds go into a small Markdown table.
"""

import argparse
import datetime
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

# Camera-like pictures: a smooth plasma blown up, with sensor-like noise, so they compress
# like photographs (about 1.4 bits a pixel at quality 88).
PHOTOS = {
    "1920x1080": ("480x270", "1920x1080"),
    "6000x4000": ("600x400", "6000x4000"),
    "8000x6000": ("800x600", "8000x6000"),
}

# What each round starts: a name, the program, its photograph, whether it has a settings file.
START_CASES = [
    ("sorvane, no settings file", "sorvane", None, False),
    ("sorvane, 1920x1080 photo", "sorvane", "1920x1080", True),
    ("sorvane, 6000x4000 photo", "sorvane", "6000x4000", True),
    ("sorvane, 8000x6000 photo", "sorvane", "8000x6000", True),
    # Pictures that once held the window's thread for seconds, made by bench/pictures.sh.
    ("sorvane, 1600x1200 256-colour BMP", "sorvane", "palette-1600x1200.bmp", True),
    ("sorvane, 1600x1200 256-colour BMP, RLE8", "sorvane", "palette-rle-1600x1200.bmp", True),
    ("sorvane, PNG of 20000x20000 zeros", "sorvane", "zeros-20000x20000.png", True),
    ("sorvane, progressive JPEG refined in 13 scans", "sorvane", "refined-progressive.jpg", True),
    ("xclock -digital -update 1", "xclock", None, False),
    ("minimal Qt window", "minimal", None, False),
]
IDLE_CASES = [case for case in START_CASES if case[0] in (
    "sorvane, 1920x1080 photo", "sorvane, 8000x6000 photo", "xclock -digital -update 1", "minimal Qt window")]


def baseline_cases(table):
    """The clock's cases again, run with the baseline build."""
    return [("baseline " + name, "baseline", photo, settings)
            for name, kind, photo, settings in table if kind == "sorvane"]


def log(text):
    print(text, file=sys.stderr, flush=True)


def make_photos(folder):
    folder.mkdir(parents=True, exist_ok=True)
    # ImageMagick proper, whatever else calls itself convert on the PATH.
    convert = next((c for c in ("/usr/bin/convert-im6.q16", "/usr/bin/convert") if Path(c).exists()), "convert")
    paths = {}
    for name, (small, size) in PHOTOS.items():
        path = folder / f"photo-{name}.jpg"
        if not path.exists():
            log(f"making {path.name}")
            part = path.with_suffix(".part.jpg")
            subprocess.run([convert, "-size", small, "plasma:fractal", "-blur", "0x2", "-resize", size + "!",
                            "-attenuate", "0.35", "+noise", "Gaussian", "-quality", "88",
                            "-sampling-factor", "2x2", str(part)], check=True)
            part.rename(path)
        paths[name] = path
    # The costly pictures come from bench/pictures.sh; without them their rows are left out.
    for path in (HERE / "pictures").glob("*"):
        paths[path.name] = path
    missing = [case[2] for case in START_CASES if case[2] and case[2] not in paths]
    if missing:
        log(f"run bench/pictures.sh first to make {', '.join(missing)}")
    return paths


class Display:
    """One Xvfb on a free display number."""

    def __init__(self, log_path):
        for number in range(90, 200):
            if not Path(f"/tmp/.X{number}-lock").exists() and not Path(f"/tmp/.X11-unix/X{number}").exists():
                break
        self.name = f":{number}"
        with open(log_path, "w") as log_file:
            self.process = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                            stdout=log_file, stderr=log_file)
        socket = Path(f"/tmp/.X11-unix/X{number}")
        for _ in range(100):
            if socket.exists():
                return
            time.sleep(0.05)
        raise RuntimeError("Xvfb did not start")

    def close(self):
        self.process.terminate()
        self.process.wait()


def settings_bytes(photo):
    # Eight CR LF lines: face, size, bold, italic, underline, strikethrough, colour, picture.
    lines = ["IPAGothic", "14.25", "True", "False", "False", "False", "-2147483640", str(photo) if photo else ""]
    return "".join(line + "\r\n" for line in lines).encode("ascii")


class Bench:
    def __init__(self, options):
        self.options = options
        self.clock = Path(options.clock).resolve()
        self.helpers = Path(options.helpers).resolve()
        self.baseline = Path(options.baseline).resolve() if options.baseline else None
        self.work = Path(options.work).resolve()
        if self.work.exists():
            shutil.rmtree(self.work)
        self.work.mkdir(parents=True)
        self.counter = 0
        runtime = Path(tempfile.mkdtemp(prefix="sorvane-bench-runtime-"))
        runtime.chmod(0o700)
        self.env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "TZ", "LANGUAGE"):
            self.env.pop(name, None)
        self.env.update(LC_ALL="C.UTF-8", LANG="C.UTF-8", XDG_RUNTIME_DIR=str(runtime))

    # --- programs ---------------------------------------------------------------------------

    def program_folder(self, clock, photo, with_settings=True):
        """A fresh program folder holding a copy of the clock and, if asked, its settings file."""
        self.counter += 1
        folder = self.work / f"program-{self.counter:03d}"
        folder.mkdir()
        shutil.copy2(clock, folder / "sorvane")
        if with_settings:
            (folder / "sorvane.dat").write_bytes(settings_bytes(photo))
        return folder

    def command(self, kind, photo=None, with_settings=True):
        if kind == "sorvane":
            return [str(self.program_folder(self.clock, photo, with_settings) / "sorvane")]
        if kind == "baseline":
            return [str(self.program_folder(self.baseline, photo, with_settings) / "sorvane")]
        if kind == "xclock":
            return ["xclock", "-digital", "-update", "1"]
        if kind == "minimal":
            return [str(self.helpers / "minimalwindow")]
        raise ValueError(kind)

    def launch(self, command, timeout=30):
        """Starts a program through mapwait; returns (milliseconds to the map, pid, mapwait process)."""
        for attempt in range(3):
            waiter = subprocess.Popen([str(self.helpers / "mapwait"), "--timeout", str(timeout), "--"] + command,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env, text=True)
            line = waiter.stdout.readline().split()
            if len(line) >= 2:
                return float(line[0]), int(line[1]), waiter
            waiter.wait()
            log(f"launch of {command[0]} failed ({waiter.stderr.read().strip()}); again")
            time.sleep(0.5)
        raise RuntimeError(f"{command} never showed its window")

    @staticmethod
    def stop(pid, waiter, sig=signal.SIGTERM):
        """Signals the program and returns the milliseconds until it has ended."""
        start = time.monotonic()
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass
        waiter.wait()
        return (time.monotonic() - start) * 1000.0

    # --- /proc ------------------------------------------------------------------------------

    @staticmethod
    def memory(pid):
        values = {}
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024.0
        return values["VmRSS"], values["VmHWM"]

    @staticmethod
    def activity(pid):
        """CPU nanoseconds and voluntary context switches, summed over the process's threads."""
        cpu = 0
        switches = 0
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                cpu += int((task / "schedstat").read_text().split()[0])
                for line in (task / "status").read_text().splitlines():
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches += int(line.split()[1])
            except (FileNotFoundError, ProcessLookupError):
                pass
        return cpu, switches, time.monotonic_ns()

    # --- phases -----------------------------------------------------------------------------

    def cases(self, table):
        if self.baseline:
            table = table + baseline_cases(table)
        return [(name, lambda kind=kind, photo=photo, settings=settings: self.command(
            kind, self.photos.get(photo), settings)) for name, kind, photo, settings in table
            if photo is None or photo in self.photos]

    def start_cases(self):
        return self.cases(START_CASES)

    def idle_cases(self):
        return self.cases(IDLE_CASES)

    def start_round(self, number, results):
        cases = self.start_cases()
        shift = number % len(cases)
        for name, make in cases[shift:] + cases[:shift]:
            ms, pid, waiter = self.launch(make())
            # Peak memory is read once the first paint and the settling after it are over.
            time.sleep(0.7)
            rss, hwm = self.memory(pid)
            self.stop(pid, waiter, signal.SIGKILL)
            entry = results.setdefault(name, {})
            entry.setdefault("start ms", []).append(ms)
            entry.setdefault("start peak MiB", []).append(hwm)
            entry.setdefault("start RSS MiB", []).append(rss)

    def idle_round(self, number, results):
        cases = self.idle_cases()
        shift = number % len(cases)
        running = []
        for name, make in cases[shift:] + cases[:shift]:
            ms, pid, waiter = self.launch(make())
            running.append((name, pid, waiter))
        time.sleep(self.options.warmup)
        before = {name: self.activity(pid) for name, pid, _ in running}
        time.sleep(self.options.idle)
        after = {name: self.activity(pid) for name, pid, _ in running}
        for name, pid, waiter in running:
            rss, hwm = self.memory(pid)
            cpu0, sw0, t0 = before[name]
            cpu1, sw1, t1 = after[name]
            seconds = (t1 - t0) / 1e9
            entry = results.setdefault(name, {})
            entry.setdefault("idle CPU %", []).append(100.0 * (cpu1 - cpu0) / (t1 - t0))
            entry.setdefault("wake-ups/s", []).append((sw1 - sw0) / seconds)
            entry.setdefault("idle RSS MiB", []).append(rss)
            entry.setdefault("idle peak MiB", []).append(hwm)
        for name, pid, waiter in running:
            close_ms = self.stop(pid, waiter)
            if name.startswith("sorvane"):
                results[name].setdefault("close ms", []).append(close_ms)

    def save_round(self, results):
        """The save at close, timed by strace from opening the new file in the program folder to
        renaming it in place; the tracing itself slows each system call down a little."""
        command = self.command("sorvane", self.photos["1920x1080"])
        folder = str(Path(command[0]).parent)
        ms, pid, waiter = self.launch(command)
        trace = self.work / f"save-{pid}.strace"
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-ttt", "-T", "-o", str(trace), "-p", str(pid),
                                   "-e", "trace=openat,open,creat,write,fsync,fdatasync,rename,renameat,renameat2,close"],
                                  stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        self.stop(pid, waiter)
        tracer.wait()
        start = end = None
        closing = False
        for line in trace.read_text().splitlines():
            fields = line.split(None, 2)
            if len(fields) < 3:
                continue
            at = float(fields[1])
            call = fields[2]
            closing = closing or "SIGTERM" in call
            if not closing:
                continue
            # The new file may be opened by name or as an unnamed file in the folder.
            if start is None and re.match(r"(openat|open|creat)\((AT_FDCWD, )?\"" + re.escape(folder), call):
                start = at
            if re.match(r"rename(at2?)?\(.*sorvane\.dat", call):
                took = re.search(r"<([0-9.]+)>\s*$", call)
                end = at + (float(took.group(1)) if took else 0.0)
        if start is not None and end is not None:
            results.setdefault("sorvane, 1920x1080 photo", {}).setdefault("save ms", []).append((end - start) * 1000)

    def syscalls(self, name, command, seconds=10):
        """System calls per tick of an idle program, by name."""
        ms, pid, waiter = self.launch(command)
        time.sleep(2)
        trace = self.work / f"syscalls-{pid}.strace"
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-o", str(trace), "-p", str(pid)], stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
        self.stop(pid, waiter, signal.SIGKILL)
        counts = {}
        for line in trace.read_text().splitlines():
            found = re.match(r"\d+\s+([a-z0-9_]+)\(", line)
            if found:
                counts[found.group(1)] = counts.get(found.group(1), 0) + 1
        return {call: count / (seconds * 10) for call, count in sorted(counts.items())}

    def callgrind(self, cases, seconds):
        """Instructions, allocations and paints per tick over an interval of idle ticking.

        The programs run under callgrind; after they have settled, their counters are zeroed and
        then dumped with callgrind_control, so the dump holds exactly that interval. It is placed
        within one minute of the wall clock, so that no minute change falls in it.
        """
        running = []
        for name, command, tick in cases:
            out = self.work / f"callgrind-{name.split()[0]}.%p"
            valgrind = ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                        f"--callgrind-out-file={out}"]
            ms, pid, waiter = self.launch(valgrind + command, timeout=180)
            running.append((name, pid, waiter, tick, Path(str(out).replace("%p", str(pid)))))
        time.sleep(3)
        second = datetime.datetime.now().second
        if second + seconds > 57:
            time.sleep(61 - second)
        for _, pid, *_ in running:
            subprocess.run(["callgrind_control", "-z", str(pid)], check=True, stdout=subprocess.DEVNULL)
        time.sleep(seconds)
        for _, pid, *_ in running:
            subprocess.run(["callgrind_control", "-d", str(pid)], check=True, stdout=subprocess.DEVNULL)
        figures = {}
        for name, pid, waiter, tick, out in running:
            self.stop(pid, waiter, signal.SIGKILL)
            dumps = sorted(out.parent.glob(out.name + ".*"), key=lambda p: int(p.name.rsplit(".", 1)[1]))
            figures[name] = self.read_callgrind(dumps[-1], tick)
        return figures

    @staticmethod
    def read_callgrind(path, tick):
        total = 0
        calls = {}
        callee = None
        for line in path.read_text(errors="replace").splitlines():
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
            elif line.startswith("cfn="):
                callee = line[4:]
            elif line.startswith("calls=") and callee is not None:
                calls[callee] = calls.get(callee, 0) + int(line[6:].split()[0])
        def count(pattern):
            return sum(n for fn, n in calls.items() if re.search(pattern, fn))
        ticks = count(tick)
        if ticks == 0:
            return {"ticks": 0}
        return {
            "ticks": ticks,
            "instructions/tick": total / ticks,
            "allocations/tick": count(r"^(malloc|calloc|realloc|operator new)") / ticks,
            "paints/tick": count(r"::paintEvent\(") / ticks,
        }

    # --- the whole run ----------------------------------------------------------------------

    def run(self):
        self.photos = make_photos(Path(self.options.images).resolve())
        display = Display(self.work / "xvfb.log")
        self.env["DISPLAY"] = display.name
        results = {}
        extra = {}
        began = time.monotonic()
        try:
            for number in range(self.options.rounds):
                log(f"round {number + 1} of {self.options.rounds}")
                self.start_round(number, results)
                self.idle_round(number, results)
                self.save_round(results)
            if not self.options.no_syscalls:
                log("system calls per tick")
                extra["syscalls"] = {
                    "sorvane, 1920x1080 photo": self.syscalls("sorvane", self.command("sorvane", self.photos["1920x1080"])),
                    "minimal Qt window": self.syscalls("minimal", self.command("minimal")),
                }
            if not self.options.no_callgrind:
                log("callgrind")
                extra["callgrind"] = self.callgrind([
                    ("sorvane, 1920x1080 photo", self.command("sorvane", self.photos["1920x1080"]), r"Form1::Timer1_Timer\("),
                    ("minimal Qt window", self.command("minimal"), r"MinimalWindow::tick\("),
                ], self.options.callgrind_seconds)
        finally:
            display.close()
        extra["minutes"] = (time.monotonic() - began) / 60.0
        return results, extra


def median(values):
    return statistics.median(values) if values else None


def report(results, extra, options):
    clock, xclock = "sorvane, 1920x1080 photo", "xclock -digital -update 1"
    minimal = "minimal Qt window"
    m = {name: {key: median(values) for key, values in entry.items()} for name, entry in results.items()}
    out = []
    out.append(f"# Benchmark run of {datetime.datetime.now():%Y-%m-%d %H:%M}")
    out.append("")
    out.append(f"Commit {options.commit}; {options.rounds} rounds, medians; idle figures over {options.idle:.0f} s "
               f"after {options.warmup:.0f} s of settling; whole run {extra['minutes']:.1f} minutes.")
    out.append("")

    def fmt(value, digits):
        return "" if value is None else f"{value:.{digits}f}"

    out.append("| program | start ms | idle CPU % of a core | wake-ups/s | RSS MiB | peak RSS MiB |")
    out.append("|---|---:|---:|---:|---:|---:|")
    for name in [clock, "sorvane, 8000x6000 photo", xclock, minimal]:
        e = m.get(name, {})
        out.append(f"| {name} | {fmt(e.get('start ms'), 1)} | {fmt(e.get('idle CPU %'), 4)} | "
                   f"{fmt(e.get('wake-ups/s'), 1)} | {fmt(e.get('idle RSS MiB'), 1)} | {fmt(e.get('idle peak MiB'), 1)} |")
    out.append("")
    out.append("Start (launch to the window's MapNotify), each program alone:")
    out.append("")
    out.append("| program | start ms | / minimal | / xclock | peak RSS MiB |")
    out.append("|---|---:|---:|---:|---:|")
    for name, *_ in START_CASES:
        e = m.get(name, {})
        start = e.get("start ms")
        out.append(f"| {name} | {fmt(start, 1)} | {fmt(start / m[minimal]['start ms'], 2)} | "
                   f"{fmt(start / m[xclock]['start ms'], 2)} | {fmt(e.get('start peak MiB'), 1)} |")
    out.append("")

    c, n, x = m[clock], m[minimal], m[xclock]
    big = m["sorvane, 8000x6000 photo"]
    bare = m["sorvane, no settings file"]
    rows = [
        ("idle CPU, 1920x1080 photo / minimal", c["idle CPU %"] / n["idle CPU %"], "<= 1.1"),
        ("idle CPU, 1920x1080 photo / xclock", c["idle CPU %"] / x["idle CPU %"], ""),
        ("wake-ups/s, / minimal", c["wake-ups/s"] / n["wake-ups/s"], ""),
        ("RSS with 8000x6000 photo - minimal, MiB", big["idle RSS MiB"] - n["idle RSS MiB"], "<= 3"),
        ("RSS, 1920x1080 photo / xclock", c["idle RSS MiB"] / x["idle RSS MiB"], ""),
        ("start, no settings file / minimal", bare["start ms"] / n["start ms"], "<= 1.3"),
        ("start, 6000x4000 photo / minimal", m["sorvane, 6000x4000 photo"]["start ms"] / n["start ms"], "<= 2.5"),
        ("start, no settings file / xclock", bare["start ms"] / x["start ms"], ""),
        ("8000x6000 photo: decode and show, ms (start with it - start without)",
         big["start ms"] - bare["start ms"], "< 250"),
        ("8000x6000 photo: peak RSS growth, MiB (peak with it - peak without)",
         big["start peak MiB"] - bare["start peak MiB"], "< 10"),
        ("save at close (open to rename, fsync included, under strace), ms", c.get("save ms"), "< 5"),
        ("close (SIGTERM to exit), ms", c.get("close ms"), ""),
    ]
    out.append("| figure | value | goal |")
    out.append("|---|---:|---|")
    for label, value, goal in rows:
        out.append(f"| {label} | {fmt(value, 2)} | {goal} |")
    out.append("")

    if options.baseline:
        out.append(f"Against the baseline build {options.baseline} (medians of the same rounds):")
        out.append("")
        out.append("| figure | baseline | this build | this / baseline |")
        out.append("|---|---:|---:|---:|")
        for name, kind, *_ in START_CASES:
            if kind != "sorvane":
                continue
            for key in ("start ms", "start peak MiB", "idle CPU %", "idle RSS MiB"):
                old = m.get("baseline " + name, {}).get(key)
                new = m.get(name, {}).get(key)
                if old is None or new is None:
                    continue
                out.append(f"| {name}: {key} | {fmt(old, 4 if '%' in key else 1)} | {fmt(new, 4 if '%' in key else 1)} "
                           f"| {fmt(new / old if old else None, 2)} |")
        out.append("")

    if "callgrind" in extra:
        out.append(f"Callgrind, one interval of {options.callgrind_seconds:.0f} s of idle ticking inside one minute "
                   "(counters zeroed, then dumped, with callgrind_control):")
        out.append("")
        out.append("| program | ticks | instructions/tick | allocations/tick | paints/tick |")
        out.append("|---|---:|---:|---:|---:|")
        for name, f in extra["callgrind"].items():
            if f.get("ticks"):
                out.append(f"| {name} | {f['ticks']} | {f['instructions/tick']:.0f} | {f['allocations/tick']:.2f} | "
                           f"{f['paints/tick']:.2f} |")
            else:
                out.append(f"| {name} | 0 | | | |")
        out.append("")
    if "syscalls" in extra:
        out.append("System calls per tick while idle (strace over 10 s, 100 ticks):")
        out.append("")
        for name, calls in extra["syscalls"].items():
            text = ", ".join(f"{call} {count:.2f}" for call, count in calls.items()) or "none"
            out.append(f"- {name}: {text}")
        out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clock", required=True, help="the clock's executable, built in Release")
    parser.add_argument("--helpers", required=True, help="the folder with mapwait and minimalwindow")
    parser.add_argument("--work", default=str(HERE / "build-run"), help="scratch folder, emptied first")
    parser.add_argument("--images", default=str(HERE / "build-images"), help="where the photographs are kept")
    parser.add_argument("--baseline", help="another build of the clock, measured alongside for a before and after")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle", type=float, default=60.0, help="seconds of idle ticking measured a round")
    parser.add_argument("--warmup", type=float, default=5.0)
    parser.add_argument("--callgrind-seconds", type=float, default=20.0)
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--no-syscalls", action="store_true")
    parser.add_argument("--output", default=str(HERE / "results" / "latest.md"))
    options = parser.parse_args()
    options.commit = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                                    capture_output=True, text=True).stdout.strip() or "unknown"
    bench = Bench(options)
    results, extra = bench.run()
    # Every sample, for a closer look than the medians give.
    (bench.work / "samples.json").write_text(json.dumps({"results": results, "extra": extra}, indent=1))
    text = report(results, extra, options)
    Path(options.output).parent.mkdir(parents=True, exist_ok=True)
    Path(options.output).write_text(text + "\n")
    print(text)


if __name__ == "__main__":
    main()
