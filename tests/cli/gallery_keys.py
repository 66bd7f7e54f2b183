#!/usr/bin/env python3
"""gallery_keys.py PAGE.html: drives a gallery page in headless Chromium with
real key presses (the DevTools protocol over a pipe, the browser's own input
path: Tab moves the focus, typed characters land in the focused box) and
prints, one line a step, what the page then shows:

  STEP FOCUSED-ID ZOOM SHOWN
    FOCUSED-ID  the id of what has the focus ("-" for none)
    ZOOM        the picture zoom the page draws at (its --z)
    SHOWN       the count line ("15 of 15 entries shown")

The steps are STEPS below. Exit 0 when every step ran, 1 when the browser
did not answer."""
import json
import os
import subprocess
import sys
import tempfile

KEYS = {
    "Tab": ("Tab", 9, ""),
    "Escape": ("Escape", 27, ""),
    "ArrowRight": ("ArrowRight", 39, ""),
    "ArrowLeft": ("ArrowLeft", 37, ""),
    "/": ("Slash", 191, "/"),
    "a": ("KeyA", 65, "a"),
    "0": ("Digit0", 48, "0"),
    "1": ("Digit1", 49, "1"),
    "4": ("Digit4", 52, "4"),
}

# (what the line is called, the keys pressed before it)
STEPS = [
    ("start", []),
    ("tab", ["Tab"]),
    ("typed-a0", ["a", "0"]),
    ("escape", ["Escape"]),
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

STATE = ("(document.activeElement && document.activeElement.id || '-') + ' ' + "
         "getComputedStyle(document.documentElement).getPropertyValue('--z').trim() + ' ' + "
         "document.getElementById('shown').textContent")


class Browser:
    def __init__(self, page):
        self.profile = tempfile.mkdtemp(prefix="gallery-keys.")
        tochrome_r, self.tochrome = os.pipe()
        self.fromchrome, fromchrome_w = os.pipe()
        os.set_inheritable(tochrome_r, True)
        os.set_inheritable(fromchrome_w, True)

        def fds():
            os.dup2(tochrome_r, 3)
            os.dup2(fromchrome_w, 4)

        args = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--window-size=1200,900"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        args.append("about:blank")
        self.process = subprocess.Popen(args, preexec_fn=fds, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(tochrome_r)
        os.close(fromchrome_w)
        self.buffer = b""
        self.next = 0
        self.session = None
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(page)})
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(self.read())

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.fromchrome, 65536)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None):
        self.next += 1
        message = {"id": self.next, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.tochrome, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == self.next:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def press(self, name):
        shift = name.startswith("Shift+")
        key = name[6:] if shift else name
        code, vk, text = KEYS[key]
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "modifiers": 8 if shift else 0}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk,
                                             "modifiers": 8 if shift else 0})

    def state(self):
        return self.call("Runtime.evaluate", {"expression": STATE})["result"]["value"]

    def close(self):
        try:
            self.call("Browser.close")
        except (EOFError, RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        subprocess.run(["rm", "-rf", self.profile])


def main():
    if len(sys.argv) != 2:
        print("usage: gallery_keys.py PAGE.html", file=sys.stderr)
        return 2
    browser = None
    try:
        browser = Browser(sys.argv[1])
        for name, keys in STEPS:
            for key in keys:
                browser.press(key)
            print(name, browser.state())
    except (EOFError, RuntimeError, OSError) as error:
        print("gallery_keys: " + str(error), file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
