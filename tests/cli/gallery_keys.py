#!/usr/bin/env python3
"""gallery_keys.py PAGE.html: drives a gallery page in headless Chromium with
real key presses (the DevTools protocol over a pipe, the browser's own input
path: Tab moves the focus, typed characters land in the focused box) and
prints, one line a step, what the page then shows:

  STEP FOCUSED-ID OUTLINE ZOOM KIND SHOWN
    FOCUSED-ID  the id of what has the focus ("-" for none)
    OUTLINE     the focused element's outline as drawn, style:width
                ("none:0px" when it shows none; "-" when nothing has the focus)
    ZOOM        the picture zoom the page draws at (its --z)
    KIND        the kind chosen ("every" for every kind)
    SHOWN       the count line ("15 of 15 entries shown")

The steps are STEPS below. Exit 0 when every step ran, 1 when the browser
did not answer."""
import sys

import browser

# (what the line is called, the keys pressed before it)
STEPS = [
    ("start", []),
    ("tab", ["Tab"]),
    ("typed-a0", ["a", "0"]),
    ("escape", ["Escape"]),
    ("tab", ["Tab"]),
    ("down", ["ArrowDown"]),
    ("down", ["ArrowDown"]),
    ("up", ["ArrowUp", "ArrowUp"]),
    ("tab", ["Tab"]),
    ("right", ["ArrowRight"]),
    ("right", ["ArrowRight"]),
    ("key-4", ["4"]),
    ("slash", ["/"]),
    ("typed-1", ["1"]),
    ("escape", ["Escape"]),
    ("shift-tab", ["Shift+Tab"]),
    ("key-1", ["1"]),
]

STATE = ("(function (f) { return f && f.id ? f.id + ' ' + getComputedStyle(f).outlineStyle + ':' + "
         "getComputedStyle(f).outlineWidth : '- -'; })(document.activeElement) + ' ' + "
         "getComputedStyle(document.documentElement).getPropertyValue('--z').trim() + ' ' + "
         "(document.getElementById('kind').value || 'every') + ' ' + "
         "document.getElementById('shown').textContent")


def main():
    if len(sys.argv) != 2:
        print("usage: gallery_keys.py PAGE.html", file=sys.stderr)
        return 2

    def steps(tab):
        for name, keys in STEPS:
            for key in keys:
                tab.press(key)
            print(name, tab.evaluate(STATE))

    return browser.run("gallery_keys", sys.argv[1], steps)


if __name__ == "__main__":
    sys.exit(main())
