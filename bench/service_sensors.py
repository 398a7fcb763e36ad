#!/usr/bin/env python3
"""Running costs of `ostrela-service --headless` watching N hwmon thermometers.

The service reads N chips of a fake sysfs tree (coretemp, nvme, acpitz, then
chip3, chip4, ...) at the 1.1 s rate. Three baselines run beside it, started
and measured together with it in each round, so a noisy machine weighs on all
alike:
  - service_bare_core: a bare Qt Core event loop with a one-second timer,
    the baseline of resident memory (goal: service at most 1.5 times it);
  - service_bare_reader: a bare Qt Core program reading the same files at the
    same rate, the baseline of processor time per reading (goal: at most 1.5x);
  - hwmon_loop: a C program reading the same files each second,
    the baseline of processor time (goal: service at most 3 times it).
Each round starts fresh processes, lets them settle, then measures; medians
of the rounds are printed, the ratios taken round by round. After the
measured span, perf counts the system calls of the service and of the bare
reader for a few seconds (--syscalls; 0 for none).

    bench/service_sensors.py BUILD_DIR [SECONDS] [--rounds N] [--single] [--sensors 1,10,100]

SECONDS is the whole run of each count of sensors (default 60), split evenly
among the rounds. --single watches one thermometer given as [monitor]
source=, for a service that does not read [sensor NAME] sections.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from procfigures import cpu_seconds, memory_fields

FIRST_CHIPS = [("cpu", "coretemp", 41500), ("disk", "nvme", 38500), ("board", "acpitz", 27500)]
MEMORY_GOAL, CPU_GOAL, READING_CPU_GOAL = 1.5, 3.0, 1.5
THREADS_GOAL, SYSCALLS_GOAL, RSS_PER_SENSOR_GOAL_KB = 4, 6, 30


def chips(count):
    """The first three as named, then chipK at 20.000 + K/1000 degrees."""
    return (FIRST_CHIPS + [(f"s{k}", f"chip{k}", 20000 + k) for k in range(3, max(count, 3))])[:count]


def cpu_clock(pid):
    """The same time as utime + stime, in nanoseconds rather than 10 ms ticks: the
    baseline's few milliseconds a minute would otherwise read as zero. It is the
    process's own CPU clock (the clockid that clock_getcpuclockid(pid) gives),
    which counts threads that have ended, as /proc/PID/stat does."""
    try:
        return time.clock_gettime(((~pid) << 3) | 2)
    except OSError:
        return cpu_seconds(pid)


def memory_mb(pid):
    fields = memory_fields(pid)
    return fields.get("Rss", 0), fields.get("Pss", 0), fields.get("Private_Dirty", 0), fields.get("Anonymous", 0)


def mapped_libraries(pid):
    names = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6 and ".so" in os.path.basename(parts[5]):
                names.add(parts[5].strip())
    return sorted(names)


def rss_by_file(pid):
    """Resident MB of each mapped file, from /proc/PID/smaps."""
    sizes, current = {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and not parts[0].endswith(":"):
                current = parts[5] if len(parts) > 5 else "[anonymous]"
            elif parts[0] == "Rss:" and current:
                sizes[current] = sizes.get(current, 0) + int(parts[1]) / 1024
    return sizes


def wakeups(pid):
    """Context switches of the live threads, and their count: each is a wake-up to pay for."""
    total, threads = 0, 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
            threads += 1
        except FileNotFoundError:
            pass  # ended meanwhile
    return total, threads


def make_sysfs(root, watched):
    inputs = []
    for number, (_, chip, milli) in enumerate(watched):
        folder = os.path.join(root, "class", "hwmon", f"hwmon{number}")
        os.makedirs(folder)
        with open(os.path.join(folder, "name"), "w") as f:
            f.write(chip + "\n")
        with open(os.path.join(folder, "temp1_input"), "w") as f:
            f.write(f"{milli}\n")
        inputs.append(os.path.join(folder, "temp1_input"))
    return inputs


def write_config(path, single, watched):
    with open(path, "w") as f:
        if single:
            f.write(f"[monitor]\nrate=1\nsource=hwmon:{watched[0][1]}\n")
        else:
            f.write("[monitor]\nrate=1\n")
            for name, chip, _ in watched:
                f.write(f"[sensor {name}]\nsource=hwmon:{chip}\n")


def shown(milli):
    """The reading as the service prints it, whatever its count of decimals."""
    return f"{milli / 1000:.1f}"


def text_of(path):
    with open(path, errors="replace") as f:
        return f.read()


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


PERF_EVENTS = ["raw_syscalls:sys_enter", "syscalls:sys_enter_futex", "syscalls:sys_enter_newfstatat",
               "syscalls:sys_enter_statx"]


def count_syscalls(pids, seconds):
    """System calls of each process over `seconds`, by perf: {name: {event: count}}; None without perf."""
    if seconds <= 0 or not shutil.which("perf"):
        return None
    runs = {}
    for name, pid in pids.items():
        out = tempfile.NamedTemporaryFile(prefix="perf-", suffix=".csv", delete=False).name
        runs[name] = (subprocess.Popen(["perf", "stat", "-x", ",", "-o", out, "-e", ",".join(PERF_EVENTS),
                                        "-p", str(pid), "--", "sleep", str(seconds)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), out)
    counts = {}
    for name, (p, out) in runs.items():
        p.wait()
        counts[name] = {}
        with open(out) as f:
            for line in f:
                parts = line.strip().split(",")
                if len(parts) > 2 and parts[2] in PERF_EVENTS:
                    try:
                        counts[name][parts[2]] = int(parts[0])
                    except ValueError:
                        counts[name][parts[2]] = 0
        os.unlink(out)
    return counts


class Round:
    def __init__(self, number, args, home, env, inputs, config):
        self.out = os.path.join(home, f"service-{number}.out")
        self.err = os.path.join(home, f"service-{number}.err")
        self.reader_out = os.path.join(home, f"reader-{number}.out")
        self.processes = {}
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.processes["service"] = subprocess.Popen(
                [args.service, "--headless", "--config", config], env=env, cwd=home, stdout=out, stderr=err)
        self.processes["bare"] = subprocess.Popen([args.bare], env=env, cwd=home,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(self.reader_out, "w") as out:
            self.processes["reader"] = subprocess.Popen([args.reader, *inputs], env=env, cwd=home,
                                                        stdout=out, stderr=subprocess.DEVNULL)
        self.processes["loop"] = subprocess.Popen([args.loop, *inputs], cwd=home,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started = time.monotonic()

    def readings(self):
        """Readings so far: one journal line each from the service, one line each from the bare reader."""
        return {"service": lines_of(self.out), "reader": lines_of(self.reader_out)}

    def failure(self, why):
        service = self.processes["service"]
        code = service.poll()
        return (f"{why} (exit code {code})\n--- its errors:\n{text_of(self.err)}"
                f"--- its output:\n{text_of(self.out)[-2000:]}")

    def wait_for_readings(self, expected, timeout=60):
        """Until every thermometer has printed a reading: start-up is over."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.processes["service"].poll() is not None:
                return self.failure("the service stopped")
            for name, p in self.processes.items():
                if p.poll() is not None:
                    return f"{name} stopped with exit code {p.returncode}"
            out = text_of(self.out)
            if all(value in out for value in expected):
                return None
            time.sleep(0.2)
        return self.failure(f"the service printed no reading of each of {len(expected)} thermometers within {timeout} s")

    def stop(self):
        for p in self.processes.values():
            if p.poll() is None:
                p.terminate()
        for p in self.processes.values():
            try:
                p.wait(15)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def measure(args, build, count):
    """Rounds with `count` thermometers; the medians by figure."""
    per_round = args.seconds / args.rounds
    settle = min(args.settle, per_round / 2)
    span = per_round - settle
    watched = chips(1) if args.single else chips(count)

    home = tempfile.mkdtemp(prefix="ostrela-sensors-")
    # Nothing of the user's is read or written, and no display is offered.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
        env[name] = os.path.join(home, name)
        os.makedirs(env[name], mode=0o700)
    env["HOME"] = home
    env["OSTRELA_SYSFS_ROOT"] = os.path.join(home, "sys")
    env.pop("NOTIFY_SOCKET", None)
    inputs = make_sysfs(env["OSTRELA_SYSFS_ROOT"], watched)
    config = os.path.join(home, "ostrela.conf")
    write_config(config, args.single, watched)

    print(f"{len(watched)} hwmon thermometer(s) at the 1.1 s rate; {args.rounds} rounds of {per_round:.0f} s: "
          f"{settle:.0f} s settling, {span:.0f} s measured; the programs side by side")
    names = ("service", "bare", "reader", "loop")
    results = {name: {"rss": [], "pss": [], "anonymous": [], "cpu": [], "ticks": [], "switches": [], "threads": [],
                      "readings": [], "syscalls": [], "futex": [], "stat": [], "cpu_ms_per_reading": [],
                      "switches_per_reading": []}
               for name in names}
    memory_ratios, cpu_ratios, reading_ratios = [], [], []
    libraries, service_files, bare_files = [], {}, {}
    # Started-up means each sensor's line has been printed: by its name, or its value alone for one.
    expected = [shown(watched[0][2])] if args.single else [f"{name}: " for name, _, _ in watched]
    try:
        for number in range(1, args.rounds + 1):
            current = Round(number, args, home, env, inputs, config)
            try:
                problem = current.wait_for_readings(expected)
                if problem:
                    print(f"round {number}: {problem}", file=sys.stderr)
                    if not args.single:
                        print("(a service that does not yet read [sensor NAME] sections can be measured with "
                              "--single)", file=sys.stderr)
                    sys.exit(2)
                time.sleep(max(0.0, current.started + settle - time.monotonic()))
                pids = {name: p.pid for name, p in current.processes.items()}
                clock0 = {name: cpu_clock(pid) for name, pid in pids.items()}
                ticks0 = {name: cpu_seconds(pid) for name, pid in pids.items()}
                switches0 = {name: wakeups(pid)[0] for name, pid in pids.items()}
                readings0 = current.readings()
                t0 = time.monotonic()
                time.sleep(span)
                clock1 = {name: cpu_clock(pid) for name, pid in pids.items()}
                ticks1 = {name: cpu_seconds(pid) for name, pid in pids.items()}
                switches1 = {name: wakeups(pid) for name, pid in pids.items()}
                readings1 = current.readings()
                measured = time.monotonic() - t0
                readings = {name: readings1[name] - readings0[name] for name in readings0}
                # System calls in a window of their own, perf weighing a little on what it counts.
                before = current.readings()
                calls = count_syscalls({n: pids[n] for n in ("service", "reader")}, args.syscalls)
                after = current.readings()
                for name, pid in pids.items():
                    if current.processes[name].poll() is not None:
                        sys.exit(f"round {number}: {name} stopped while measured")
                    rss, pss, _, anonymous = memory_mb(pid)
                    r = results[name]
                    r["rss"].append(rss)
                    r["pss"].append(pss)
                    r["anonymous"].append(anonymous)
                    r["cpu"].append(3600 * (clock1[name] - clock0[name]) / measured)
                    r["ticks"].append(3600 * (ticks1[name] - ticks0[name]) / measured)
                    r["switches"].append((switches1[name][0] - switches0[name]) / measured)
                    r["threads"].append(switches1[name][1])
                    if name in readings and readings[name] > 0:
                        r["readings"].append(readings[name] / measured)
                        r["cpu_ms_per_reading"].append(1000 * (clock1[name] - clock0[name]) / readings[name])
                        r["switches_per_reading"].append((switches1[name][0] - switches0[name]) / readings[name])
                    if calls and name in calls and after[name] > before[name]:
                        n = after[name] - before[name]
                        c = calls[name]
                        r["syscalls"].append(c.get("raw_syscalls:sys_enter", 0) / n)
                        r["futex"].append(c.get("syscalls:sys_enter_futex", 0) / n)
                        r["stat"].append((c.get("syscalls:sys_enter_newfstatat", 0) +
                                          c.get("syscalls:sys_enter_statx", 0)) / n)
                libraries = mapped_libraries(pids["service"])
                service_files, bare_files = rss_by_file(pids["service"]), rss_by_file(pids["bare"])
                r = {name: (results[name]["rss"][-1], results[name]["cpu"][-1]) for name in results}
                memory_ratios.append(r["service"][0] / r["bare"][0])
                cpu_ratios.append(r["service"][1] / r["loop"][1] if r["loop"][1] > 0 else float("inf"))
                per = {n: results[n]["cpu_ms_per_reading"] for n in ("service", "reader")}
                if per["service"] and per["reader"] and per["reader"][-1] > 0:
                    reading_ratios.append(per["service"][-1] / per["reader"][-1])
                print(f"round {number}: Rss MB service {r['service'][0]:.1f}, bare Qt Core {r['bare'][0]:.1f} "
                      f"({memory_ratios[-1]:.2f}x); processor s/h service {r['service'][1]:.2f}, "
                      f"C loop {r['loop'][1]:.2f} ({cpu_ratios[-1]:.2f}x); readings {readings['service']} "
                      f"service, {readings['reader']} bare reader")
            finally:
                current.stop()
    finally:
        shutil.rmtree(home, ignore_errors=True)

    def median(name, key):
        values = results[name][key]
        return statistics.median(values) if values else float("nan")

    print()
    print(f"{'median of ' + str(args.rounds) + ' rounds':34} {'service':>10} {'bare Qt Core':>13} "
          f"{'bare reader':>12} {'C hwmon loop':>13}")
    # Processor time from the CPU clock; the stat row shows why: its ticks read zero for most spans.
    rows = [("resident memory, Rss MB", "rss", ".1f"), ("  proportional, Pss MB", "pss", ".1f"),
            ("  anonymous MB", "anonymous", ".1f"), ("processor s per hour", "cpu", ".2f"),
            ("  utime+stime, /proc stat (10 ms)", "ticks", ".2f"), ("context switches per s", "switches", ".1f"),
            ("threads", "threads", ".0f"), ("readings per s", "readings", ".2f"),
            ("processor ms per reading", "cpu_ms_per_reading", ".3f"),
            ("context switches per reading", "switches_per_reading", ".2f"),
            ("system calls per reading", "syscalls", ".1f"), ("  futex per reading", "futex", ".2f"),
            ("  stat per reading", "stat", ".2f")]
    for label, key, form in rows:
        print(f"{label:34} " + " ".join(f"{median(n, key):>{w}{form}}"
                                         for n, w in (("service", 10), ("bare", 13), ("reader", 12), ("loop", 13))))
    memory_ratio, cpu_ratio = statistics.median(memory_ratios), statistics.median(cpu_ratios)
    reading_ratio = statistics.median(reading_ratios) if reading_ratios else float("nan")
    print(f"memory: service / bare Qt Core = {memory_ratio:.2f}x (goal <= {MEMORY_GOAL}x): "
          f"goal {'met' if memory_ratio <= MEMORY_GOAL else 'missed'}")
    print(f"processor: service / C hwmon loop = {cpu_ratio:.2f}x (goal <= {CPU_GOAL}x): "
          f"goal {'met' if cpu_ratio <= CPU_GOAL else 'missed'}")
    print(f"processor per reading: service / bare Qt Core reader = {reading_ratio:.2f}x "
          f"(goal <= {READING_CPU_GOAL}x): goal {'met' if reading_ratio <= READING_CPU_GOAL else 'missed'}")

    qt = [os.path.basename(lib) for lib in libraries if "libQt6" in lib]
    own = [os.path.basename(lib) for lib in libraries if lib.startswith(build)]
    other = [os.path.basename(lib) for lib in libraries if "libQt6" not in lib and not lib.startswith(build)]
    print(f"Qt libraries the service maps: {', '.join(qt) or 'none'}")
    if any("Network" in name for name in qt):
        print("  (libQt6Network is mapped although neither the remote function nor MQTT is configured)")
    print(f"modules from the build: {', '.join(own) or 'none'}")
    print(f"other shared libraries ({len(other)}): {', '.join(other)}")
    # Where the service's extra memory lies: each mapped file, and anonymous memory as one.
    more = {path: mb - bare_files.get(path, 0) for path, mb in service_files.items()}
    more.update({path: -mb for path, mb in bare_files.items() if path not in service_files})
    top = sorted(((mb, os.path.basename(path) + ("" if path in bare_files else "*"))
                  for path, mb in more.items() if abs(mb) >= 0.05), reverse=True)
    print(f"service minus bare Qt Core, resident MB by mapping (* mapped by the service only): "
          + ", ".join(f"{name} {mb:+.2f}" for mb, name in top))
    print()
    return {"sensors": len(watched), "threads": median("service", "threads"), "rss": median("service", "rss"),
            "syscalls": median("service", "syscalls"), "futex": median("service", "futex"),
            "stat": median("service", "stat"), "switches": median("service", "switches_per_reading"),
            "cpu_ms": median("service", "cpu_ms_per_reading"), "reader_ms": median("reader", "cpu_ms_per_reading"),
            "reading_ratio": reading_ratio}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder holding ostrela-service and bench/")
    parser.add_argument("seconds", nargs="?", type=float, default=60.0, help="whole run, default 60")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--single", action="store_true", help="one thermometer, as [monitor] source=")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds before measuring, default 10")
    parser.add_argument("--sensors", default="3", help="counts of thermometers, one run each: 1,10,100")
    parser.add_argument("--syscalls", type=float, default=5.0, help="seconds of system-call counting, default 5")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.service = os.path.join(build, "ostrela-service")
    args.bare = os.path.join(build, "bench", "service_bare_core")
    args.reader = os.path.join(build, "bench", "service_bare_reader")
    args.loop = os.path.join(build, "bench", "hwmon_loop")
    for program in (args.service, args.bare, args.reader, args.loop):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build ostrela-service, service_bare_core, service_bare_reader and hwmon_loop")
    runs = [measure(args, build, int(n)) for n in args.sensors.split(",")]

    print(f"{'sensors':>8} {'threads':>8} {'Rss MB':>8} {'calls/rd':>9} {'futex/rd':>9} {'stat/rd':>8} "
          f"{'csw/rd':>7} {'cpu ms/rd':>10} {'bare ms/rd':>11} {'ratio':>6}")
    for r in runs:
        print(f"{r['sensors']:>8} {r['threads']:>8.0f} {r['rss']:>8.1f} {r['syscalls']:>9.1f} {r['futex']:>9.2f} "
              f"{r['stat']:>8.2f} {r['switches']:>7.2f} {r['cpu_ms']:>10.3f} {r['reader_ms']:>11.3f} "
              f"{r['reading_ratio']:>6.2f}")
    print(f"goals: threads <= {THREADS_GOAL}, system calls per reading <= {SYSCALLS_GOAL} at 10 sensors, "
          f"processor per reading <= {READING_CPU_GOAL}x the bare reader, Rss per added sensor "
          f"<= {RSS_PER_SENSOR_GOAL_KB} kB")
    if len(runs) > 1:
        first, last = runs[0], runs[-1]
        added = last["sensors"] - first["sensors"]
        if added > 0:
            per = 1024 * (last["rss"] - first["rss"]) / added
            print(f"Rss per added sensor, {first['sensors']} to {last['sensors']}: {per:.1f} kB "
                  f"(goal <= {RSS_PER_SENSOR_GOAL_KB} kB): goal {'met' if per <= RSS_PER_SENSOR_GOAL_KB else 'missed'}")


if __name__ == "__main__":
    main()
