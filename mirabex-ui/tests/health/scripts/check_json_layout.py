#!/usr/bin/env python3
"""Checks that each profile export is laid out exactly as Python's own writer lays it out."""
import json
import sys


def main(paths):
    failed = False
    for path in paths:
        with open(path, "rb") as document:
            raw = document.read()
        text = raw.decode("utf-8")
        expected = json.dumps(json.loads(text), indent=2, sort_keys=True, ensure_ascii=False)
        if text != expected:
            at = next((i for i, (a, b) in enumerate(zip(text, expected)) if a != b), min(len(text), len(expected)))
            print(f"{path}: differs at character {at}: {text[at:at + 40]!r} against {expected[at:at + 40]!r}")
            failed = True
    if not paths:
        print("no document to check")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
