"""browser.py: headless Chromium driven over the DevTools protocol on a pipe,
for the gallery's browser tests. Every step waits for an answer or an event
of the browser's, never for a time: a page is read once its load event has
come (its pictures decoded, its script run), a key press once the page has
taken it.

The page counts as focused whatever the window system says of the headless
window (focus emulation), so what the focus shows does not depend on when
the window is given the focus on a busy machine."""
import base64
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
    "ArrowDown": ("ArrowDown", 40, ""),
    "ArrowUp": ("ArrowUp", 38, ""),
    "/": ("Slash", 191, "/"),
    "a": ("KeyA", 65, "a"),
    "0": ("Digit0", 48, "0"),
    "1": ("Digit1", 49, "1"),
    "4": ("Digit4", 52, "4"),
}

WIDTH, HEIGHT = 1200, 900


class Browser:
    def __init__(self, page):
        self.profile = tempfile.mkdtemp(prefix="zarn-browser.")
        tochrome_r, self.tochrome = os.pipe()
        self.fromchrome, fromchrome_w = os.pipe()
        os.set_inheritable(tochrome_r, True)
        os.set_inheritable(fromchrome_w, True)

        def fds():
            os.dup2(tochrome_r, 3)
            os.dup2(fromchrome_w, 4)

        # --no-sandbox only for root, whom the sandbox refuses; shared memory
        # in /tmp, since containers often give /dev/shm only a few MiB.
        args = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--hide-scrollbars", "--force-device-scale-factor=1",
                "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (WIDTH, HEIGHT)]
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
        self.call("Emulation.setFocusEmulationEnabled", {"enabled": True})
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

    # The browser answers a key event once the page has handled it.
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

    # What an expression gives in the page, a thrown error raised here.
    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError("the page threw: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    # The page as drawn now, as PNG bytes of the window's size.
    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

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


def run(program, page, work):
    """Opens page, gives the browser to work, and closes it whatever
    happens: exit status 0, or 1 with one line when the browser did not
    answer or work gave False."""
    browser = None
    try:
        browser = Browser(page)
        return 0 if work(browser) is not False else 1
    except (EOFError, RuntimeError, OSError) as error:
        print(program + ": " + str(error), file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
