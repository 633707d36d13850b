#!/usr/bin/env python3
"""Exits 0 when the X server (DISPLAY) holds no key down; otherwise prints the held keys' names
and exits 1.

A key is counted as held only when it is still down after several looks a moment apart, so a
key being pressed right now (by a test still typing) does not count: a key left down stays down,
and the X server repeats it into whichever window has the focus.
"""

import ctypes
import ctypes.util
import sys
import time

LOOKS = 4
PAUSE_S = 0.25


def held_keycodes(x11, display):
    keys = (ctypes.c_char * 32)()
    x11.XQueryKeymap(display, keys)
    return {i * 8 + bit for i, byte in enumerate(keys.raw) for bit in range(8) if byte >> bit & 1}


def main():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
    x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
    x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
    x11.XKeysymToString.restype = ctypes.c_char_p
    x11.XKeysymToString.argtypes = [ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        print("cannot open the X display", file=sys.stderr)
        return 2
    try:
        held = held_keycodes(x11, display)
        for _ in range(LOOKS - 1):
            if not held:
                break
            time.sleep(PAUSE_S)
            held &= held_keycodes(x11, display)
        names = []
        for code in sorted(held):
            name = x11.XKeysymToString(x11.XkbKeycodeToKeysym(display, code, 0, 0))
            names.append(name.decode() if name else "keycode %d" % code)
    finally:
        x11.XCloseDisplay(display)
    if names:
        print("held down: " + ", ".join(names))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
