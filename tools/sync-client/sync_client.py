#!/usr/bin/env python3
"""A sync client that brings versions of a file from elsewhere by renaming them over it.

Usage: sync_client.py FILE ROUNDS BASE

BASE is a notes file, its notes closed by its last "</notes>" (what the program writes after them,
the versions it merged, stays). Each round writes a version beside FILE (BASE with one note of its
own, identifier 3000000000000 + the round), renames it over FILE and then waits
until another program has put another file at FILE (its save), so that every version stood at the
path once. Prints "put N" after the last round and exits 0; exits 1 when a round waits longer than
60 s for the other program.
"""

import os
import sys
import time


def main():
    path, rounds, base = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(base, "rb") as f:
        text = f.read()
    end = text.rindex(b"</notes>")
    folder, name = os.path.split(path)
    for round in range(1, rounds + 1):
        note = b'<note id="%d" message="%s"/>' % (3000000000000 + round, b"dmVyc2lvbg==")
        version = os.path.join(folder, ".%s.client-%d" % (name, round))
        with open(version, "wb") as f:
            f.write(text[:end] + note + text[end:])
        mine = os.stat(version).st_ino
        os.rename(version, path)
        deadline = time.monotonic() + 60
        while True:
            try:
                if os.stat(path).st_ino != mine:
                    break
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                print("round %d: the other program never replaced the version" % round, flush=True)
                return 1
            time.sleep(0.0002)
    print("put %d" % rounds, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
