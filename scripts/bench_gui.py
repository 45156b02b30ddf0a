#!/usr/bin/env python3
"""bench_gui.py BUILD_DIR: what a user waits for at the window.

Starts the program as a whole process on a private X server, with no file
and with generated collections of 2,048 and 2,560 waves, and times each run
until its window is ready: the window is mapped and the process's CPU has
gone quiet. Each job is run beside its peer (swami opens DLS files;
polyphone cannot, and is the yardstick of starting with no file), the
programs taking turns round by round; the table gives medians, the CPU the
process used until ready, its peak resident size, and the ratio of our
median to the peer's. "cold" runs first drop the collection file from the
system's file cache. Peers that are not installed are skipped with a line
saying so. A bare frame of the toolkit (bin/toolkit_floor of BUILD_DIR, when
built) runs in every job too, as "toolkit floor": the part of a start or an
open that is the toolkit's own. RUNS sets the number of rounds (default 5).

bench_gui.py BUILD_DIR BEFORE_DIR also runs the program of BEFORE_DIR (a
build or installed folder of an earlier version, with bin/Melvane) in the
same rounds, as "Melvane before", so that before and after are measured
under the same load.
"""
import bisect
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

POLL = 0.02  # seconds between samples of the process's CPU time
QUIET_WINDOW = 0.3  # the CPU counts as quiet when, over this long...
QUIET_TICKS = 3  # ...the process used at most this many clock ticks
TIMEOUT = 60.0
TICK = 1.0 / os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def window_mapped(pid, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.returncode == 0 and found.stdout.strip() != b""


def run_once(command, env, cwd):
    """Seconds until ready, CPU seconds until then, peak MB; None on failure."""
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    samples = []  # (seconds since start, CPU ticks)
    mapped_at = None
    result = None
    try:
        while time.monotonic() - start < TIMEOUT and process.poll() is None:
            now = time.monotonic() - start
            samples.append((now, cpu_ticks(process.pid)))
            if mapped_at is None and window_mapped(process.pid, env):
                mapped_at = now
            if mapped_at is not None:
                result = ready_at(samples, mapped_at)
                if result is not None:
                    ready, ticks = result
                    result = (ready, ticks * TICK, peak_mb(process.pid))
                    break
            time.sleep(POLL)
    except (FileNotFoundError, ProcessLookupError):
        result = None
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()
    return result


def ready_at(samples, mapped_at):
    """The first sample since the window was mapped after which the CPU
    stayed quiet for a whole window, with the CPU ticks used until then;
    None while no such sample is known yet."""
    times = [at for at, _ in samples]
    for at, ticks in samples:
        if at < mapped_at - POLL:
            continue
        after = bisect.bisect_left(times, at + QUIET_WINDOW)
        if after == len(samples):
            return None
        if samples[after][1] - ticks <= QUIET_TICKS:
            return at, ticks
    return None


def forget_file(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def start_display(work):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1366x768x24",
                               "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = f.readline().strip()
    return server, ":" + display


def environment(work, display):
    env = dict(os.environ)
    home = os.path.join(work, "home")
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(home, ".local", "share"), exist_ok=True)
    # No splash screen, the DLS editor first, no start-up collection; in the
    # user's configuration folder and in the toolkit's older place in the
    # home folder, where the program looks today.
    for folder in (os.path.join(config, "Melvane"), os.path.join(home, ".Melvane")):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "Melvane.conf"), "w") as f:
            f.write("[Display]\nSplash=0\nView=1\n[General]\nFile=0\n")
    env.update(DISPLAY=display, HOME=home, XDG_CONFIG_HOME=config, GDK_BACKEND="x11",
               GTK_THEME="Adwaita", LC_ALL="C.UTF-8", NO_AT_BRIDGE="1", QT_QPA_PLATFORM="xcb",
               MELVANE_WAVE_OUTPUT="silent", MELVANE_REGISTRY_ROOT=os.path.join(work, "registry"))
    return env


def jobs(build, before, work):
    ours = {"Melvane": os.path.join(build, "bin", "Melvane")}
    if before:
        ours["Melvane before"] = os.path.join(before, "bin", "Melvane")
    floor = os.path.join(build, "bin", "toolkit_floor")
    if os.path.exists(floor):
        ours[FLOOR] = floor
    collections = {}
    for waves in (2048, 2560):
        path = os.path.join(work, f"collection-{waves}.dls")
        subprocess.run([os.path.join(build, "bin", "make_bench_collection"), str(waves), path],
                       check=True)
        collections[waves] = path
    table = [("start with no file", "polyphone",
              {label: [program] for label, program in ours.items()}, ["polyphone"], None)]
    for waves, cold in ((2048, False), (2048, True), (2560, False)):
        path = collections[waves]
        name = f"open {waves:,} waves, {os.path.getsize(path) / 1e6:.0f} MB" + (
            " (file cold)" if cold else "")
        table.append((name, "swami", {label: [program, path] for label, program in ours.items()},
                      ["swami", path], path if cold else None))
    return table


# A bare frame of the toolkit (bench/toolkit_floor.cpp), run in every job
# beside the program: what the toolkit alone costs to start and show a window.
FLOOR = "toolkit floor"


def measure(table, env, work, runs):
    rows = []
    for name, peer, ours, theirs, cold in table:
        commands = dict(ours)
        if shutil.which(peer):
            commands[peer] = theirs
        else:
            print(f"bench_gui: {peer} is not installed; '{name}' runs without it", file=sys.stderr)
        figures = {program: [] for program in commands}
        for _ in range(runs):
            for program, command in commands.items():
                if cold:
                    forget_file(cold)
                result = run_once(command, env, work)
                if result is not None:
                    figures[program].append(result)
        rows.append((name, figures))
    return rows


def median_of(results, index):
    return statistics.median(r[index] for r in results) if results else None


def is_peer(program):
    """The yardstick of a job: neither the program nor the toolkit floor."""
    return not program.startswith("Melvane") and program != FLOOR


def print_table(rows):
    lines = [("job", "program", "runs", "ready s", "CPU s", "peak MB", "vs peer")]
    for name, figures in rows:
        peers = [program for program in figures if is_peer(program)]
        peer = median_of(figures[peers[0]], 0) if peers else None
        for program, results in figures.items():
            ready = median_of(results, 0)
            ratio = ""
            if not is_peer(program) and ready and peer:
                ratio = f"{ready / peer:.2f}"
            lines.append((name, program, str(len(results)),
                          f"{ready:.2f}" if ready is not None else "failed",
                          f"{median_of(results, 1):.2f}" if results else "",
                          f"{median_of(results, 2):.0f}" if results else "", ratio))
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    for line in lines:
        print("  ".join(c.ljust(w) if i < 2 else c.rjust(w)
                        for i, (c, w) in enumerate(zip(line, widths))))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: bench_gui.py BUILD_DIR [BEFORE_DIR]")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"bench_gui: {tool} is not installed; the window benchmarks are skipped")
            return
    build = os.path.abspath(sys.argv[1])
    before = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else None
    runs = int(os.environ.get("RUNS", "5"))
    with tempfile.TemporaryDirectory(prefix="melvane-bench-gui-") as work:
        server, display = start_display(work)
        try:
            env = environment(work, display)
            rows = measure(jobs(build, before, work), env, work, runs)
        finally:
            server.terminate()
            server.wait()
    print_table(rows)


if __name__ == "__main__":
    main()
