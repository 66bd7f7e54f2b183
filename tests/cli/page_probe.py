#!/usr/bin/env python3
"""page_probe.py PAGE.html PROBE.js [SHOT.png]: opens a page in headless
Chromium (browser.py), waits for its load event, then gives the text that
the JavaScript expression in PROBE.js yields in the page on standard output
and, with SHOT.png, what the window then shows as a PNG. The probe runs
from outside the page, so the page's own Content-Security-Policy applies to
the page alone. Exit 0 when the probe gave text, 1 otherwise."""
import sys

import browser


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: page_probe.py PAGE.html PROBE.js [SHOT.png]", file=sys.stderr)
        return 2
    with open(sys.argv[2]) as f:
        probe = f.read()

    def probe_page(tab):
        text = tab.evaluate(probe)
        if not isinstance(text, str):
            print("page_probe: the probe gave no text: " + repr(text), file=sys.stderr)
            return False
        if len(sys.argv) == 4:
            with open(sys.argv[3], "wb") as f:
                f.write(tab.screenshot())
        sys.stdout.write(text)
        return True

    return browser.run("page_probe", sys.argv[1], probe_page)


if __name__ == "__main__":
    sys.exit(main())
