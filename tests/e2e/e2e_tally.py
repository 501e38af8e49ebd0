"""What the AT-SPI checks of the end-to-end tests share: a tally of the
checks that passed and failed, each printed with the test's prefix, and
polling for something to happen."""

import time


class Tally:
    def __init__(self, prefix):
        self.prefix = prefix
        self.passed = 0
        self.failed = 0

    def log(self, text):
        print(f"{self.prefix}: {text}", flush=True)

    def check(self, ok, what):
        if ok:
            self.passed += 1
            self.log(f"ok   - {what}")
        else:
            self.failed += 1
            self.log(f"FAIL - {what}")
        return ok


def wait_for(seconds, probe):
    """Polls probe() every 0.1 s; its last result on time-out."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.1)
