#!/usr/bin/env python3
"""CPU time (user + sys) of every CTest test of a build directory, for keeping the test command's budget.

Runs the tests as CTest would (command, environment, working directory, time-out, skip pattern), a few side
by side, and prints the total and the most expensive tests. It reports; it does not replace CTest.

  tools/test_cpu.py BUILD_DIR [-j 4] [--top 10] [-R REGEX] [-E REGEX] [-L LABEL] [-LE LABEL] [--program REGEX] [--skip-program REGEX]
                         [--env K=V ...]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def load_tests(build, env):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True, capture_output=True,
                         text=True, env=env).stdout
    tests = []
    for t in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        if props.get("DISABLED") or "command" not in t:
            continue
        tests.append({"name": t["name"], "command": t["command"], "props": props})
    return tests


def run_one(test, base_env):
    props = test["props"]
    env = dict(base_env)
    for kv in props.get("ENVIRONMENT", []):
        k, _, v = kv.partition("=")
        env[k] = v
    timeout = float(props.get("TIMEOUT", 1500))
    start = time.monotonic()
    proc = subprocess.Popen(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, start_new_session=True)
    out = b""
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, 9)
        out, _ = proc.communicate()
    wall = time.monotonic() - start
    return test, proc.returncode, wall, out.decode(errors="replace")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("-j", type=int, default=4)
    ap.add_argument("--top", type=int, default=10)
    ap.add_argument("-R")
    ap.add_argument("-E")
    ap.add_argument("-L")
    ap.add_argument("-LE", dest="LE")
    ap.add_argument("--program", help="only tests whose command matches this")
    ap.add_argument("--skip-program", help="leave out tests whose command matches this")
    ap.add_argument("--env", action="append", default=[])
    a = ap.parse_args()
    base_env = dict(os.environ)
    for kv in a.env:
        k, _, v = kv.partition("=")
        base_env[k] = v
    tests = load_tests(a.build, base_env)

    def labels(t):
        return t["props"].get("LABELS", [])

    if a.program:
        tests = [t for t in tests if re.search(a.program, " ".join(t["command"]))]
    if a.skip_program:
        tests = [t for t in tests if not re.search(a.skip_program, " ".join(t["command"]))]
    if a.R:
        tests = [t for t in tests if re.search(a.R, t["name"])]
    if a.E:
        tests = [t for t in tests if not re.search(a.E, t["name"])]
    if a.L:
        tests = [t for t in tests if any(re.search(a.L, l) for l in labels(t))]
    if a.LE:
        tests = [t for t in tests if not any(re.search(a.LE, l) for l in labels(t))]

    # Each worker runs one test at a time, so the growth of its waited children's usage is that test's
    # CPU, its whole process tree included.
    results = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=a.j) as pool:
        futures = [pool.submit(measured, t, base_env) for t in tests]
        for f in concurrent.futures.as_completed(futures):
            results.append(f.result())
    failed = []
    total = 0.0
    for name, ok, wall, user, sys_, out in results:
        total += user + sys_
        if not ok:
            failed.append((name, out))
    results.sort(key=lambda r: -(r[3] + r[4]))
    print(f"{len(results)} tests, CPU {total / 60:.2f} min (user {sum(r[3] for r in results) / 60:.2f}, "
          f"sys {sum(r[4] for r in results) / 60:.2f}), {len(failed)} failed")
    for name, ok, wall, user, sys_, out in results[:a.top]:
        print(f"  {user + sys_:8.2f} s  (user {user:7.2f} sys {sys_:6.2f} wall {wall:7.2f})  {name}")
    for name, out in failed:
        print(f"FAILED {name}\n{out[-3000:]}", file=sys.stderr)
    return 1 if failed else 0


def measured(test, base_env):
    before = os.times()
    t, rc, wall, out = run_one(test, base_env)
    after = os.times()
    user = after.children_user - before.children_user
    sys_ = after.children_system - before.children_system
    skip = test["props"].get("SKIP_REGULAR_EXPRESSION", [])
    skipped = any(re.search(p, out) for p in skip)
    return test["name"], rc == 0 or skipped, wall, user, sys_, out


if __name__ == "__main__":
    sys.exit(main())
