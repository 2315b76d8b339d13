"""Eye of GNOME under Xvfb opens a KVR picture and shows it: a screenshot of the screen, on
which Eye of GNOME's window opens in the middle, whose centre holds the picture's colours.

    eog_screenshot.py PICTURE.kvr REFERENCE.png SCREENSHOT.png

REFERENCE.png is the picture decoded by other code (`kvr convert`); the patch at the centre of
the screen must hold its colours alone, as it does when Eye of GNOME shows the picture at its own
size. SCREENSHOT.png is Eye of GNOME's window, trimmed out of the screen. Eye of GNOME finds the
loader and the MIME type where the system has them (scripts/test_deb.sh installs them)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

WIDTH, HEIGHT = 800, 600
PATCH = 7  # the patch reaches this far from the centre each way
PATIENCE = 60  # seconds for Eye of GNOME to start and show the picture


def colours(pixbuf, left=0, top=0, width=None, height=None):
    width = pixbuf.get_width() if width is None else width
    height = pixbuf.get_height() if height is None else height
    data, stride, channels = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    found = set()
    for y in range(top, top + height):
        for x in range(left, left + width):
            at = y * stride + x * channels
            found.add(bytes(data[at:at + 3]))
    return found


def main(picture, reference, screenshot):
    want = colours(GdkPixbuf.Pixbuf.new_from_file(reference))
    scratch = tempfile.mkdtemp(prefix="kvr-eog-")
    shot = os.path.join(scratch, "screen.png")
    # Eye of GNOME in a fresh home, its settings the defaults; the screenshot is retaken until the
    # picture shows.
    script = f"""
        eog --new-instance "$1" >"$2/eog.log" 2>&1 &
        eog=$!
        for i in $(seq {PATIENCE * 2}); do
          sleep 0.5
          import -window root "$2/try.png" 2>/dev/null && mv "$2/try.png" "$2/screen-$i.png"
          [ -f "$2/stop" ] && break
        done
        kill $eog
    """
    env = dict(os.environ, HOME=scratch, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
    runner = subprocess.Popen(["xvfb-run", "-a", "-s", f"-screen 0 {WIDTH}x{HEIGHT}x24", "sh", "-c", script,
                               "sh", os.path.abspath(picture), scratch], env=env)
    deadline = time.time() + PATIENCE + 10
    centre = None
    seen, shown = set(), 0
    try:
        # Until two screenshots in a row show the picture: the window has settled by the second.
        while time.time() < deadline and runner.poll() is None and shown < 2:
            time.sleep(0.5)
            shots = [f for f in os.listdir(scratch) if f.startswith("screen-") and f not in seen]
            if not shots:
                continue
            latest = max(shots, key=lambda f: int(f[7:-4]))
            seen.add(latest)
            shutil.copy(os.path.join(scratch, latest), shot)
            screen = GdkPixbuf.Pixbuf.new_from_file(shot)
            centre = colours(screen, WIDTH // 2 - PATCH, HEIGHT // 2 - PATCH, 2 * PATCH + 1, 2 * PATCH + 1)
            shown = shown + 1 if centre <= want and len(centre) > 1 else 0
        open(os.path.join(scratch, "stop"), "w").close()
        runner.wait(timeout=30)
    finally:
        if runner.poll() is None:
            runner.kill()
    if centre is None:
        print(f"eog_screenshot: no screenshot was taken; {scratch}/eog.log", file=sys.stderr)
        return 1
    # The screenshot kept is the window alone: the screen trimmed of the black around it.
    subprocess.run(["convert", shot, "-trim", "+repage", screenshot], check=True)
    if not (centre <= want and len(centre) > 1):
        print(f"eog_screenshot: the centre of {screenshot} holds {len(centre - want)} colours the picture "
              f"has not ({scratch}/eog.log)", file=sys.stderr)
        return 1
    print(f"eog_screenshot: Eye of GNOME shows {picture}: {screenshot}")
    shutil.rmtree(scratch)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
