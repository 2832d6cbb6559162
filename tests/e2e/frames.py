"""What the window manager does with the program's windows, as X tells it: the
frames it puts around them, their stacking order and the actions it offers."""


def frame_extents(display, window):
    """(left, right, top, bottom) of the window manager's frame around the window."""
    out = display.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False)
    if "=" not in out:
        return (0, 0, 0, 0)
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def frame(display, window):
    """(x, y, width, height) of the window with its frame, on the screen."""
    x, y, width, height = display.geometry(window)
    left, right, top, bottom = frame_extents(display, window)
    return (x - left, y - top, width + left + right, height + top + bottom)


def screen_size(display):
    out = display.run(["xwininfo", "-root"])
    values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return int(values["Width"]), int(values["Height"])


def stacking(display):
    """The managed windows, bottom to top."""
    out = display.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    if "#" not in out:
        return []
    return [int(v, 16) for v in out.split("#", 1)[1].replace(",", " ").split()]


def allowed_actions(display, window):
    """The actions the window manager offers for the window (atom names)."""
    out = display.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"])
    if "=" not in out:
        return set()
    return {name.strip() for name in out.split("=", 1)[1].split(",")}
