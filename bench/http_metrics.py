#!/usr/bin/env python3
"""/metrics of `ostrela-service` beside Prometheus's node exporter, on one fake tree.

Both read the same fake sysfs tree of ten hwmon thermometers: the service with
ten [sensor] sections and [http], the node exporter with only its hwmon
collector (--collector.disable-defaults --collector.hwmon --path.sysfs=TREE).
Measured in the same run, the two targets taking turns:
  - latency of a scrape on loopback (one kept-alive connection each, as
    Prometheus scrapes): median and 99th percentile over SCRAPES scrapes;
  - resident memory (median of one sample a second) and processor time per
    hour while each serves one scrape a second (the service also reads its ten
    thermometers at the 1.1 s rate meanwhile); beside them the same service
    without [http], so the HTTP face's own share shows.

    bench/http_metrics.py BUILD_DIR [--scrapes N] [--seconds S]
"""
import argparse
import http.client
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from procfigures import cpu_seconds, memory_fields

THERMOMETERS = 10


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_tree(root):
    for i in range(THERMOMETERS):
        chip = os.path.join(root, "class", "hwmon", f"hwmon{i}")
        os.makedirs(chip)
        with open(os.path.join(chip, "name"), "w") as f:
            f.write(f"chip{i}\n")
        with open(os.path.join(chip, "temp1_input"), "w") as f:
            f.write(f"{30000 + 1250 * i}\n")


def wait_for(port, path, needle, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            c.request("GET", path)
            body = c.getresponse().read()
            c.close()
            if needle in body:
                return
        except OSError:
            pass
        time.sleep(0.2)
    sys.exit(f"port {port} never served {needle!r}")


class Target:
    def __init__(self, name, process, port):
        self.name, self.process, self.port = name, process, port
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        self.latencies = []

    def scrape(self):
        start = time.perf_counter()
        try:
            self.connection.request("GET", "/metrics")
            body = self.connection.getresponse().read()
        except (OSError, http.client.HTTPException):
            # A connection the server let go: the next scrape opens another, as Prometheus does.
            self.connection.close()
            self.connection.request("GET", "/metrics")
            body = self.connection.getresponse().read()
        self.latencies.append((time.perf_counter() - start) * 1000)
        return body


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--scrapes", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    service_program = os.path.join(os.path.abspath(args.build), "ostrela-service")
    exporter_program = shutil.which("prometheus-node-exporter")
    if not exporter_program:
        sys.exit("prometheus-node-exporter is not installed (scripts/bootstrap installs it)")

    work = tempfile.mkdtemp(prefix="ostrela-http-bench-")
    try:
        sysfs = os.path.join(work, "sys")
        make_tree(sysfs)
        service_port, exporter_port = free_port(), free_port()
        config, plain = os.path.join(work, "ostrela.conf"), os.path.join(work, "plain.conf")
        for file, http in ((config, True), (plain, False)):
            with open(file, "w") as f:
                f.write("[monitor]\ninput=C\n")
                for i in range(THERMOMETERS):
                    f.write(f"[sensor t{i}]\nsource=hwmon:chip{i}\n")
                if http:
                    f.write(f"[http]\nlisten=127.0.0.1:{service_port}\n")
        env = dict(os.environ, OSTRELA_SYSFS_ROOT=sysfs, HOME=work, XDG_CONFIG_HOME=work)
        env.pop("NOTIFY_SOCKET", None)
        devnull = subprocess.DEVNULL
        service = subprocess.Popen([service_program, "--headless", "--config", config], env=env,
                                   stdout=devnull, stderr=devnull)
        unserved = subprocess.Popen([service_program, "--headless", "--config", plain], env=env,
                                    stdout=devnull, stderr=devnull)
        exporter = subprocess.Popen([exporter_program, "--collector.disable-defaults", "--collector.hwmon",
                                     f"--path.sysfs={sysfs}", f"--web.listen-address=127.0.0.1:{exporter_port}"],
                                    stdout=devnull, stderr=devnull)
        try:
            wait_for(service_port, "/metrics", b'ostrela_temperature_celsius{sensor="t9"')
            wait_for(exporter_port, "/metrics", b'node_hwmon_temp_celsius{chip="')
            targets = [Target("ostrela-service", service, service_port),
                       Target("node exporter (hwmon)", exporter, exporter_port)]
            for t in targets:  # warm-up
                for _ in range(20):
                    t.scrape()
                t.latencies.clear()
            for _ in range(args.scrapes):
                for t in targets:
                    t.scrape()

            rss = {t.name: [] for t in targets}
            rss["without [http]"] = []
            cpu_before = {t.name: cpu_seconds(t.process.pid) for t in targets}
            cpu_before["without [http]"] = cpu_seconds(unserved.pid)
            start = time.monotonic()
            for second in range(args.seconds):
                for t in targets:
                    t.scrape()
                    rss[t.name].append(memory_fields(t.process.pid).get("Rss", 0))
                rss["without [http]"].append(memory_fields(unserved.pid).get("Rss", 0))
                time.sleep(max(0.0, start + second + 1 - time.monotonic()))
            elapsed = time.monotonic() - start
            cpu_hour = {t.name: (cpu_seconds(t.process.pid) - cpu_before[t.name]) * 3600 / elapsed for t in targets}
            cpu_hour["without [http]"] = (cpu_seconds(unserved.pid) - cpu_before["without [http]"]) * 3600 / elapsed

            print(f"{THERMOMETERS} hwmon thermometers; {args.scrapes} scrapes each on loopback, taking turns; "
                  f"then {args.seconds} s at one scrape a second")
            print(f"{'':24}{'median ms':>10}{'p99 ms':>10}{'RSS MB':>10}{'CPU s/hour':>12}")
            for t in targets:
                print(f"{t.name:24}{statistics.median(t.latencies):10.3f}{percentile(t.latencies, 99):10.3f}"
                      f"{statistics.median(rss[t.name]):10.1f}{cpu_hour[t.name]:12.1f}")
            print(f"{'ostrela-service, no HTTP':24}{'':10}{'':10}{statistics.median(rss['without [http]']):10.1f}"
                  f"{cpu_hour['without [http]']:12.1f}")
            ours, theirs = targets
            print(f"ratios (service / node exporter): median latency "
                  f"{statistics.median(ours.latencies) / statistics.median(theirs.latencies):.2f}, "
                  f"RSS {statistics.median(rss[ours.name]) / statistics.median(rss[theirs.name]):.2f} "
                  f"(goal at most 0.67), CPU {cpu_hour[ours.name] / max(cpu_hour[theirs.name], 1e-9):.2f} "
                  f"(goal at most 1; the service's includes its readings)")
        finally:
            for p in (service, unserved, exporter):
                p.terminate()
                try:
                    p.wait(20)
                except subprocess.TimeoutExpired:
                    p.kill()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
