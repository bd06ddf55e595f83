#!/usr/bin/env python3
"""Plays the browser build in headless chromium, as a player's browser would run it.

    tests/web/browser_test.py [--keep DIR]

Serves build/web with a short demo song (a plain static server: scripts/serve-web), then
  0. loads the page with a catalog address that answers 404, one where nothing listens and
     one that never answers: each failure must be logged in the desktop's words and the
     menu must still come up;
  1. loads the page at a phone's size (360x800) with ?tour: menu, settings, play and game-over
     screenshots must come back, none blank;
  2. loads it at a phone's size with ?autoplay=neon-drive: the page must print a completed
     "run: ..." line, store the profile, and hand over play and game-over screenshots;
  3. loads it again in the same browser profile at a desktop's size (1366x768), missing on
     purpose after a few landings: its run line's best= must be the first run's score, which
     only the profile the earlier load stored can know.
Exit 0 when all holds, 1 with a message per fault, 77 when chromium or build/web is missing.
Pictures and logs stay in build/web-test (or --keep DIR) to be looked at.
"""
import argparse
import fnmatch
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WEB = os.path.join(ROOT, "build", "web")
RUN_FIELDS = re.compile(r"run: (.*)")
TIMEOUT_S = float(os.environ.get("TOVO_WEB_TEST_TIMEOUT", "240"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_tool(names):
    for n in names:
        p = shutil.which(n)
        if p:
            return p
    return None


def song_generator():
    for b in ("build/dev", "build/release"):
        p = os.path.join(ROOT, b, "tools", "tovo-songgen")
        if os.access(p, os.X_OK):
            return p
    return None


def parse_run(line):
    return dict(kv.split("=", 1) for kv in line.split() if "=" in kv)


def not_blank(png):
    """The picture's standard deviation over all channels, 0..1, by ImageMagick."""
    out = subprocess.run(["convert", png, "-format", "%[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True)
    return float(out.stdout.strip() or 0) if out.returncode == 0 else 0.0


def load_page(chromium, url, profile, size, log_path, wait_for):
    """Runs chromium on the page until a console line matches wait_for; returns all console lines."""
    cmd = [chromium, "--headless=new", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
           "--user-data-dir=" + profile, "--window-size=%d,%d" % size, "--enable-unsafe-swiftshader",
           "--autoplay-policy=no-user-gesture-required", "--enable-logging=stderr", "--v=0",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding", url]
    lines = []
    found = False
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
    try:
        deadline = time.time() + TIMEOUT_S
        seen = 0
        while time.time() < deadline and proc.poll() is None and not found:
            time.sleep(0.2)
            with open(log_path, "rb") as log:
                log.seek(seen)
                chunk = log.read()
            # Whole lines only; a partial one is read again next time.
            cut = chunk.rfind(b"\n") + 1
            seen += cut
            for raw in chunk[:cut].decode("utf-8", "replace").splitlines():
                m = re.search(r'CONSOLE\(\d+\)\] "(.*)", source', raw) or re.search(r':CONSOLE:\d+\] "(.*)"', raw)
                if m:
                    lines.append(m.group(1))
                    if re.search(wait_for, m.group(1)):
                        found = True
    finally:
        # Chromium and its helpers share the session it was started in.
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    return lines, found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keep", default=os.path.join(ROOT, "build", "web-test"))
    a = ap.parse_args()
    chromium = find_tool(["chromium", "chromium-browser"])
    songgen = song_generator()
    if not chromium or not os.path.isfile(os.path.join(WEB, "index.html")) or not songgen:
        print("browser test skipped: needs chromium, build/web (scripts/build-web) and tools/tovo-songgen")
        return 77
    keep = a.keep
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(keep)
    faults = []
    with tempfile.TemporaryDirectory(prefix="tovo-web-") as tmp:
        port = free_port()
        origin = "http://127.0.0.1:%d" % port
        content = os.path.join(tmp, "content")
        # A short cut of the song: five loops of it still take the whole run's path.
        subprocess.run([songgen, content, "--only", "neon-drive", "--seconds-scale", "0.2", "--base-url", origin],
                       check=True, stdout=subprocess.DEVNULL)
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "serve-web"), WEB, "--port", str(port),
                                   "--content", content, "--upload", keep, "--stall", "/stall/"],
                                  stdout=subprocess.DEVNULL, stderr=open(os.path.join(keep, "server.log"), "w"))
        try:
            for _ in range(100):
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                    break
                except OSError:
                    time.sleep(0.1)
            profile = os.path.join(tmp, "browser-profile")
            phone, desktop = os.path.join(keep, "phone"), os.path.join(keep, "desktop")
            os.makedirs(phone)
            os.makedirs(desktop)

            def collect(folder):
                for name in os.listdir(keep):
                    if name.endswith(".png"):
                        os.replace(os.path.join(keep, name), os.path.join(folder, name))

            def check_shots(label, folder, names):
                for shot in names:
                    path = os.path.join(folder, shot + ".png")
                    if not os.path.isfile(path):
                        faults.append("%s: no %s screenshot" % (label, shot))
                    elif not_blank(path) < 0.02:
                        faults.append("%s: the %s screenshot is blank" % (label, shot))

            # 0. A catalog that cannot be fetched: the failure is named as on the desktop and
            #    the menu still comes up, on the catalog shipped in the game. A server that
            #    never answers has its request given up by the game's time-out, in flight.
            closed = free_port()
            for label, catalog, wording in (
                    ("missing catalog", origin + "/missing.json", "HTTP GET * failed: The requested URL returned error: 404"),
                    ("no server", "http://127.0.0.1:%d/dravel.json" % closed, "HTTP GET * failed: Couldn't connect to server"),
                    ("stalled server", origin + "/stall/dravel.json", "Loading data from server failed: Timeout!")):
                fresh = tempfile.mkdtemp(prefix="profile-", dir=tmp)
                got, ok = load_page(chromium, origin + "/?autoplay=neon-drive&timing&noads&catalog=" + catalog,
                                    fresh, (500, 800), os.path.join(keep, label.replace(" ", "-") + ".log"),
                                    r"^tovo: page_to_menu_ms=")
                if not ok:
                    faults.append("%s: the menu did not come up" % label)
                if not any(fnmatch.fnmatchcase(l, wording + "*") for l in got):
                    faults.append("%s: no \"%s\" line" % (label, wording))

            # 1. Every screen, pictured at a phone's size.
            tour = os.path.join(keep, "tour")
            os.makedirs(tour)
            tour_lines, ok = load_page(chromium, origin + "/?tour&shots&size=360x800&seed=7&upload=/upload",
                                       profile, (500, 800), os.path.join(keep, "tour.log"), r"^tovo: stopped")
            collect(tour)
            if not ok:
                faults.append("tour: the page did not stop within %.0f s" % TIMEOUT_S)
            check_shots("tour", tour, ("tour-menu", "tour-settings", "tour-play", "tour-gameover"))

            # 2. A whole run at a phone's size.
            lines, ok = load_page(chromium, origin + "/?autoplay=neon-drive&seed=7&shots&quit&size=360x800&upload=/upload",
                                  profile, (500, 800), os.path.join(keep, "phone.log"), r"^tovo: stopped")
            collect(phone)
            first = [parse_run(m.group(1)) for m in map(RUN_FIELDS.match, lines) if m]
            if not ok:
                faults.append("first run: the page did not stop within %.0f s" % TIMEOUT_S)
            if not first:
                faults.append("first run: no run: line in the console")
            else:
                r = first[-1]
                if r.get("completed") != "true":
                    faults.append("first run: the run did not complete: %s" % r)
                if int(r.get("best", "-1")) <= 0:
                    faults.append("first run: best= is not above 0: %s" % r)
            if not any("stored=true" in l for l in lines if l.startswith("tovo: stopped")):
                faults.append("first run: the profile was not stored in the browser")
            check_shots("first run", phone, ("play", "gameover"))

            # 3. The same browser profile at a laptop's size, a run that ends early. At 1366x768
            #    the canvas is scaled by no round number, where a picture once overran its buffer.
            lines2, ok2 = load_page(chromium, origin + "/?autoplay=neon-drive&seed=7&missafter=6&shots&quit"
                                    "&size=1366x768&upload=/upload",
                                    profile, (1366, 768), os.path.join(keep, "desktop.log"), r"^tovo: stopped")
            collect(desktop)
            second = [parse_run(m.group(1)) for m in map(RUN_FIELDS.match, lines2) if m]
            if not ok2 or not second:
                faults.append("second load: no run: line in the console")
            elif first:
                r1, r2 = first[-1], second[-1]
                if int(r2.get("score", "0")) >= int(r1.get("score", "0")):
                    faults.append("second load: the short run scored no less than the whole one: %s" % r2)
                if r2.get("best") != r1.get("score"):
                    faults.append("second load: best=%s, not the first run's score %s (profile lost)"
                                  % (r2.get("best"), r1.get("score")))
            check_shots("second load", desktop, ("play", "gameover"))
            with open(os.path.join(keep, "console.txt"), "w") as f:
                f.write("\n".join(["# tour"] + tour_lines + ["# phone"] + lines + ["# desktop"] + lines2) + "\n")
            for l in tour_lines + lines + lines2:
                if l.startswith("run: ") or re.match(r"tovo: (ready_ms|frame_ms)", l):
                    print(l)
        finally:
            server.terminate()
            server.wait(timeout=10)
    for f in faults:
        print("FAIL: " + f)
    print("browser test: %s (pictures and logs in %s)" % ("failed" if faults else "passed", keep))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
