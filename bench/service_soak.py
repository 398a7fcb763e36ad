#!/usr/bin/env python3
"""Processor time and resident memory of `ostrela --headless` under load.

Monitoring at the 1.1 s rate with a simulated sensor, the master log file, the
remote server with 10 clients reading, and MQTT publishing to a loopback
mosquitto. Prints the processor time per hour of monitoring (extrapolated from
the measured span), the resident memory at the start and the end of the span
(growth shows a leak), and the desktop program's resident memory for comparison.

    bench/service_soak.py BUILD_DIR [SECONDS]     # default 600 s
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from procfigures import cpu_seconds, memory_fields

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-test")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
program = os.path.join(build, "ostrela")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def memory_mb(pid):
    fields = memory_fields(pid)
    return fields.get("Rss", 0), fields.get("Pss", 0), fields.get("Private_Dirty", 0)


def memory_text(pid):
    rss, pss, private = memory_mb(pid)
    return f"RSS {rss:.1f} MB (PSS {pss:.1f} MB, private dirty {private:.1f} MB)"


def wait_for(condition, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return False


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
        return True
    except OSError:
        return False


def reader(port, stop, served):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.settimeout(0.5)
        while not stop.is_set():
            try:
                if not s.recv(4096):
                    return
                served.set()
            except socket.timeout:
                pass


def files_below(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def main():
    home = tempfile.mkdtemp(prefix="ostrela-soak-")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[name] = os.path.join(home, name)
    env["HOME"] = home
    broker_port, remote_port = free_port(), free_port()
    with open(os.path.join(home, "mosquitto.conf"), "w") as f:
        f.write(f"listener {broker_port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
    mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    broker = subprocess.Popen([mosquitto, "-c", os.path.join(home, "mosquitto.conf")], stderr=subprocess.DEVNULL)
    title = f"soak{os.getpid()}"
    config = os.path.join(home, "ostrela.conf")
    with open(config, "w") as f:
        f.write(f"[monitor]\nsource=simulated\nrate=1\ntitle={title}\nlog=master\nremote=server\n"
                f"[mqtt]\nhost=127.0.0.1\nport={broker_port}\n")
    stop = threading.Event()
    service = desktop = None
    try:
        assert wait_for(lambda: listening(broker_port)), "mosquitto did not start"
        service = subprocess.Popen([program, "--headless", "--config", config, f"--remote-port={remote_port}"],
                                   env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: listening(remote_port)), "the service did not listen"
        served = [threading.Event() for _ in range(10)]
        for event in served:
            threading.Thread(target=reader, args=(remote_port, stop, event), daemon=True).start()
        # Measured from the moment every client has had a reading: start-up is over
        # and the modules the run uses are loaded.
        assert wait_for(lambda: all(e.is_set() for e in served)), "the clients got no reading"
        cpu0, mem0, t0 = cpu_seconds(service.pid), memory_text(service.pid), time.monotonic()
        time.sleep(seconds)
        cpu1, mem1, t1 = cpu_seconds(service.pid), memory_text(service.pid), time.monotonic()
        span = t1 - t0
        print(f"headless: measured {span:.0f} s, processor {cpu1 - cpu0:.2f} s "
              f"-> {3600 * (cpu1 - cpu0) / span:.1f} s per hour (goal < 20 s)")
        print(f"headless: at start {mem0}")
        print(f"headless: at end   {mem1} (goal: RSS under 40 MB, no growth)")

        # The desktop program's figure: the same machine, the window on the offscreen platform.
        # A cache folder of its own shows when its start is over: the nine alarm sounds are written last.
        desktop_cache = os.path.join(home, "desktop-cache")
        desktop_env = dict(env, QT_QPA_PLATFORM="offscreen", XDG_CACHE_HOME=desktop_cache)
        desktop = subprocess.Popen([program, "--simulated-sensor"], env=desktop_env, cwd=home,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assert wait_for(lambda: files_below(desktop_cache) >= 9), "the desktop program did not start"
        print(f"desktop (offscreen, idle): {memory_text(desktop.pid)}")
    finally:
        stop.set()
        for p in (service, desktop):
            if p:
                p.terminate()
                p.wait(30)
        broker.terminate()
        broker.wait(10)
        log = os.path.join(build, f"Master_{title}_OstrelaLog.txt")
        if os.path.exists(log):
            os.remove(log)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
