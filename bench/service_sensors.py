#!/usr/bin/env python3
"""Running costs of `ostrela-service --headless` watching three hwmon thermometers.

The service reads three chips of a fake sysfs tree (coretemp, nvme, acpitz) at
the 1.1 s rate. Two baselines run beside it, started and measured together
with it in each round, so a noisy machine weighs on all three alike:
  - service_bare_core: a bare Qt Core event loop with a one-second timer,
    the baseline of resident memory (goal: service at most 1.5 times it);
  - hwmon_loop: a C program reading the same three files each second,
    the baseline of processor time (goal: service at most 3 times it).
Each round starts fresh processes, lets them settle, then measures; medians
of the rounds are printed, the ratios taken round by round.

    bench/service_sensors.py BUILD_DIR [SECONDS] [--rounds N] [--single]

SECONDS is the whole run (default 60), split evenly among the rounds.
--single watches one thermometer given as [monitor] source=, for a service
that does not read [sensor NAME] sections.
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

CHIPS = [("cpu", "coretemp", 41500), ("disk", "nvme", 38500), ("board", "acpitz", 27500)]
MEMORY_GOAL, CPU_GOAL = 1.5, 3.0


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


def make_sysfs(root):
    inputs = []
    for number, (_, chip, milli) in enumerate(CHIPS):
        folder = os.path.join(root, "class", "hwmon", f"hwmon{number}")
        os.makedirs(folder)
        with open(os.path.join(folder, "name"), "w") as f:
            f.write(chip + "\n")
        with open(os.path.join(folder, "temp1_input"), "w") as f:
            f.write(f"{milli}\n")
        inputs.append(os.path.join(folder, "temp1_input"))
    return inputs


def write_config(path, single):
    with open(path, "w") as f:
        if single:
            f.write(f"[monitor]\nrate=1\nsource=hwmon:{CHIPS[0][1]}\n")
        else:
            f.write("[monitor]\nrate=1\n")
            for name, chip, _ in CHIPS:
                f.write(f"[sensor {name}]\nsource=hwmon:{chip}\n")


def shown(milli):
    """The reading as the service prints it, whatever its count of decimals."""
    return f"{milli / 1000:.1f}"


def text_of(path):
    with open(path, errors="replace") as f:
        return f.read()


class Round:
    def __init__(self, number, args, home, env, inputs, config):
        self.out = os.path.join(home, f"service-{number}.out")
        self.err = os.path.join(home, f"service-{number}.err")
        self.processes = {}
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.processes["service"] = subprocess.Popen(
                [args.service, "--headless", "--config", config], env=env, cwd=home, stdout=out, stderr=err)
        self.processes["bare"] = subprocess.Popen([args.bare], env=env, cwd=home,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes["loop"] = subprocess.Popen([args.loop, *inputs], cwd=home,
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.started = time.monotonic()

    def failure(self, why):
        service = self.processes["service"]
        code = service.poll()
        return (f"{why} (exit code {code})\n--- its errors:\n{text_of(self.err)}"
                f"--- its output:\n{text_of(self.out)[-2000:]}")

    def wait_for_readings(self, expected, timeout=20):
        """Until every thermometer's value has been printed: start-up is over."""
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
        return self.failure(f"the service printed no reading of each of {', '.join(expected)} within {timeout} s")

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder holding ostrela-service and bench/")
    parser.add_argument("seconds", nargs="?", type=float, default=60.0, help="whole run, default 60")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--single", action="store_true", help="one thermometer, as [monitor] source=")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds before measuring, default 10")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.service = os.path.join(build, "ostrela-service")
    args.bare = os.path.join(build, "bench", "service_bare_core")
    args.loop = os.path.join(build, "bench", "hwmon_loop")
    for program in (args.service, args.bare, args.loop):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build ostrela-service, service_bare_core and hwmon_loop")
    per_round = args.seconds / args.rounds
    settle = min(args.settle, per_round / 2)
    span = per_round - settle
    watched = CHIPS[:1] if args.single else CHIPS

    home = tempfile.mkdtemp(prefix="ostrela-sensors-")
    # Nothing of the user's is read or written, and no display is offered.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
        env[name] = os.path.join(home, name)
        os.makedirs(env[name], mode=0o700)
    env["HOME"] = home
    env["OSTRELA_SYSFS_ROOT"] = os.path.join(home, "sys")
    env.pop("NOTIFY_SOCKET", None)
    inputs = make_sysfs(env["OSTRELA_SYSFS_ROOT"])
    config = os.path.join(home, "ostrela.conf")
    write_config(config, args.single)

    print(f"{len(watched)} hwmon thermometer(s) at the 1.1 s rate; {args.rounds} rounds of {per_round:.0f} s: "
          f"{settle:.0f} s settling, {span:.0f} s measured; the three programs side by side")
    results = {name: {"rss": [], "pss": [], "anonymous": [], "cpu": [], "ticks": [], "switches": [], "threads": []}
               for name in ("service", "bare", "loop")}
    memory_ratios, cpu_ratios = [], []
    libraries, service_files, bare_files = [], {}, {}
    try:
        for number in range(1, args.rounds + 1):
            current = Round(number, args, home, env, inputs[:len(watched)], config)
            try:
                problem = current.wait_for_readings([shown(milli) for _, _, milli in watched])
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
                t0 = time.monotonic()
                time.sleep(span)
                clock1 = {name: cpu_clock(pid) for name, pid in pids.items()}
                ticks1 = {name: cpu_seconds(pid) for name, pid in pids.items()}
                switches1 = {name: wakeups(pid) for name, pid in pids.items()}
                measured = time.monotonic() - t0
                for name, pid in pids.items():
                    if current.processes[name].poll() is not None:
                        sys.exit(f"round {number}: {name} stopped while measured")
                    rss, pss, _, anonymous = memory_mb(pid)
                    results[name]["rss"].append(rss)
                    results[name]["pss"].append(pss)
                    results[name]["anonymous"].append(anonymous)
                    results[name]["cpu"].append(3600 * (clock1[name] - clock0[name]) / measured)
                    results[name]["ticks"].append(3600 * (ticks1[name] - ticks0[name]) / measured)
                    results[name]["switches"].append((switches1[name][0] - switches0[name]) / measured)
                    results[name]["threads"].append(switches1[name][1])
                libraries = mapped_libraries(pids["service"])
                service_files, bare_files = rss_by_file(pids["service"]), rss_by_file(pids["bare"])
                r = {name: (results[name]["rss"][-1], results[name]["cpu"][-1]) for name in results}
                memory_ratios.append(r["service"][0] / r["bare"][0])
                cpu_ratios.append(r["service"][1] / r["loop"][1] if r["loop"][1] > 0 else float("inf"))
                print(f"round {number}: Rss MB service {r['service'][0]:.1f}, bare Qt Core {r['bare'][0]:.1f} "
                      f"({memory_ratios[-1]:.2f}x); processor s/h service {r['service'][1]:.2f}, "
                      f"C loop {r['loop'][1]:.2f} ({cpu_ratios[-1]:.2f}x)")
            finally:
                current.stop()
    finally:
        shutil.rmtree(home, ignore_errors=True)

    print()
    print(f"{'median of ' + str(args.rounds) + ' rounds':34} {'service':>10} {'bare Qt Core':>13} {'C hwmon loop':>13}")
    # Processor time from the CPU clock; the stat row shows why: its ticks read zero for most spans.
    rows = [("resident memory, Rss MB", "rss", ".1f"), ("  proportional, Pss MB", "pss", ".1f"),
            ("  anonymous MB", "anonymous", ".1f"), ("processor s per hour", "cpu", ".2f"),
            ("  utime+stime, /proc stat (10 ms)", "ticks", ".2f"), ("context switches per s", "switches", ".1f"),
            ("threads", "threads", ".0f")]
    for label, key, form in rows:
        print(f"{label:34} " + " ".join(f"{statistics.median(results[n][key]):>{w}{form}}"
                                         for n, w in (("service", 10), ("bare", 13), ("loop", 13))))
    memory_ratio, cpu_ratio = statistics.median(memory_ratios), statistics.median(cpu_ratios)
    print(f"memory: service / bare Qt Core = {memory_ratio:.2f}x (goal <= {MEMORY_GOAL}x): "
          f"goal {'met' if memory_ratio <= MEMORY_GOAL else 'missed'}")
    print(f"processor: service / C hwmon loop = {cpu_ratio:.2f}x (goal <= {CPU_GOAL}x): "
          f"goal {'met' if cpu_ratio <= CPU_GOAL else 'missed'}")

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

if __name__ == "__main__":
    main()
