#!/usr/bin/env python3
"""Says whether every failure in a CTest JUnit report is LeakSanitizer's
tracer crashing at the process's exit after the test itself had passed.

Under load the tracer thread that stops the process for the exit-time leak
check sometimes dies of a segmentation fault of its own ("Tracer caught
signal 11"), which fails a test that passed and leaked nothing. Such a
test is worth running again; any other failure is the test's own.

Exits 0 when there are failures and all are tracer crashes, 1 otherwise,
and prints the names of the failed tests either way."""
import sys
import xml.etree.ElementTree as ET

TRACER_CRASH = "Tracer caught signal"
PASSED = "[  PASSED  ]"


def failed_cases(report):
    for case in ET.parse(report).getroot().iter("testcase"):
        if case.get("status") == "fail" or case.find("failure") is not None:
            yield case


def tracer_crash_only(case):
    out = case.findtext("system-out") or ""
    return TRACER_CRASH in out and PASSED in out


def main():
    cases = list(failed_cases(sys.argv[1]))
    for case in cases:
        kind = "tracer crash" if tracer_crash_only(case) else "failed"
        print(f"{kind}: {case.get('name')}")
    return 0 if cases and all(map(tracer_crash_only, cases)) else 1


if __name__ == "__main__":
    sys.exit(main())
