#!/usr/bin/env python3
"""Open status pages: what 200 of them polling cost `ostrela-service`.

The service watches ten hwmon thermometers of a fake tree at the 1.1 s rate,
with [http]. First SECONDS with no page open, then SECONDS with PAGES clients
each fetching the status page once per reading period on its own kept-alive
connection, as the page's script does. Printed: resident memory and processor
time per hour in each phase, the memory added per page, and the readings'
period meanwhile (from the arrival of the journal's reading lines of one sensor).

    bench/http_pages.py BUILD_DIR [--pages N] [--seconds S]
"""
import argparse
import http.client
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from http_metrics import free_port, make_tree, wait_for, THERMOMETERS
from procfigures import cpu_seconds, memory_fields

PERIOD = 1.1


def poll(port, stop, counts, errors):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    next_time = time.monotonic()
    while not stop.is_set():
        try:
            connection.request("GET", "/")
            response = connection.getresponse()
            response.read()
            counts[response.status] = counts.get(response.status, 0) + 1
        except (OSError, http.client.HTTPException):
            errors.append(1)
            connection.close()
        next_time += PERIOD
        stop.wait(max(0.0, next_time - time.monotonic()))
    connection.close()


def phase(pid, seconds, gaps_from, arrivals):
    rss = []
    cpu_before, start = cpu_seconds(pid), time.monotonic()
    first = len(arrivals)
    for second in range(seconds):
        rss.append(memory_fields(pid).get("Rss", 0))
        time.sleep(max(0.0, start + second + 1 - time.monotonic()))
    elapsed = time.monotonic() - start
    times = arrivals[first:]
    gaps = [b - a for a, b in zip(times, times[1:])]
    return statistics.median(rss), (cpu_seconds(pid) - cpu_before) * 3600 / elapsed, gaps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pages", type=int, default=200)
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), "ostrela-service")
    work = tempfile.mkdtemp(prefix="ostrela-pages-bench-")
    try:
        sysfs = os.path.join(work, "sys")
        make_tree(sysfs)
        port = free_port()
        config = os.path.join(work, "ostrela.conf")
        with open(config, "w") as f:
            f.write("[monitor]\ninput=C\n")
            for i in range(THERMOMETERS):
                f.write(f"[sensor t{i}]\nsource=hwmon:chip{i}\n")
            f.write(f"[http]\nlisten=127.0.0.1:{port}\n")
        env = dict(os.environ, OSTRELA_SYSFS_ROOT=sysfs, HOME=work, XDG_CONFIG_HOME=work)
        env.pop("NOTIFY_SOCKET", None)
        service = subprocess.Popen([program, "--headless", "--config", config], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        arrivals = []

        def read_journal():
            for line in service.stdout:
                if line.startswith("t0: "):
                    arrivals.append(time.monotonic())

        threading.Thread(target=read_journal, daemon=True).start()
        try:
            wait_for(port, "/metrics", b'ostrela_temperature_celsius{sensor="t9"')
            idle_rss, idle_cpu, idle_gaps = phase(service.pid, args.seconds, 0, arrivals)
            stop, counts, errors = threading.Event(), {}, []
            pollers = [threading.Thread(target=poll, args=(port, stop, counts, errors), daemon=True)
                       for _ in range(args.pages)]
            for p in pollers:
                p.start()
                time.sleep(PERIOD / args.pages)  # spread over a period, as pages opened at different times
            busy_rss, busy_cpu, busy_gaps = phase(service.pid, args.seconds, 0, arrivals)
            stop.set()
            for p in pollers:
                p.join(15)
            print(f"{THERMOMETERS} thermometers at the 1.1 s rate; {args.seconds} s without pages, then "
                  f"{args.seconds} s with {args.pages} pages polling once a period")
            print(f"{'':22}{'RSS MB':>8}{'CPU s/hour':>12}{'period median s':>17}{'longest s':>11}")
            for name, rss, cpu, gaps in (("no page", idle_rss, idle_cpu, idle_gaps),
                                         (f"{args.pages} pages", busy_rss, busy_cpu, busy_gaps)):
                print(f"{name:22}{rss:8.1f}{cpu:12.1f}{statistics.median(gaps):17.3f}{max(gaps):11.3f}")
            print(f"added per page: {(busy_rss - idle_rss) * 1024 / args.pages:.1f} kB resident, "
                  f"{(busy_cpu - idle_cpu) / args.pages:.2f} s of processor time per hour; "
                  f"answers {dict(sorted(counts.items()))}, failed requests {len(errors)}")
        finally:
            service.terminate()
            try:
                service.wait(20)
            except subprocess.TimeoutExpired:
                service.kill()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
