#!/usr/bin/env python3
"""Runs a command as its child and reports what the child itself did, whatever else the machine runs: the child's
pid goes to the file named first as it starts, and once it has ended one line goes to the file named second: its
exit status (128 + the signal's number when a signal ended it), the CPU time all its threads used (user and system,
in ms, from the kernel's own count at its reaping) and the wall clock at its end (ms since the epoch). SIGTERM, SIGINT
and SIGHUP sent here are passed on to the child. Ends with the child's status.
Usage: run-reporting-exit.py <pid file> <report file> <command> [arguments...]"""
import os
import signal
import sys
import time

pid_file, report_file, command = sys.argv[1], sys.argv[2], sys.argv[3:]
child = os.fork()
if child == 0:
    try:
        os.execvp(command[0], command)
    finally:
        os._exit(127)

for passed_on in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(passed_on, lambda number, _: os.kill(child, number))


def write_whole(path, text):
    # Whole or not at all: the reader polls for the file.
    with open(path + ".part", "w") as f:
        f.write(text)
    os.rename(path + ".part", path)


write_whole(pid_file, "%d\n" % child)
_, status, usage = os.wait4(child, 0)
ended_ms = int(time.time() * 1000)
code = os.waitstatus_to_exitcode(status)
if code < 0:
    code = 128 - code
cpu_ms = round((usage.ru_utime + usage.ru_stime) * 1000)
write_whole(report_file, "%d %d %d\n" % (code, cpu_ms, ended_ms))
sys.exit(code)
