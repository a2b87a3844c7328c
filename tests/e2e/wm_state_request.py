#!/usr/bin/env python3
"""Asks the window manager to add or remove _NET_WM_STATE states of a window, as a pager or a
keyboard shortcut would: one client message to the root window, through libxcb (ctypes).

Usage: wm_state_request.py WINDOW add|remove STATE [STATE]   (STATE: MAXIMIZED_VERT, ...)
"""
import ctypes
import struct
import subprocess
import sys


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class AtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("atom", ctypes.c_uint32)]


def main():
    window = int(sys.argv[1], 0)
    action = {"remove": 0, "add": 1, "toggle": 2}[sys.argv[2]]
    names = ["_NET_WM_STATE"] + ["_NET_WM_STATE_" + s for s in sys.argv[3:5]]
    xcb = ctypes.CDLL("libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    xcb.xcb_intern_atom.restype = Cookie
    xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(AtomReply)
    xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_char_p]
    xcb.xcb_flush.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    c = xcb.xcb_connect(None, None)
    atoms = []
    for name in names:
        reply = xcb.xcb_intern_atom_reply(c, xcb.xcb_intern_atom(c, 0, len(name), name.encode()), None)
        atoms.append(reply.contents.atom)
    root = int(subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True)
               .stdout.split("Window id: ")[1].split()[0], 0)
    data = [action, atoms[1] if len(atoms) > 1 else 0, atoms[2] if len(atoms) > 2 else 0, 1, 0]
    # ClientMessage (33), format 32, sequence 0, window, type, five 32-bit words.
    event = struct.pack("=BBHII5I", 33, 32, 0, window, atoms[0], *data)
    substructure = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
    xcb.xcb_send_event(c, 0, root, substructure, event)
    xcb.xcb_flush(c)
    xcb.xcb_disconnect(c)


if __name__ == "__main__":
    main()
