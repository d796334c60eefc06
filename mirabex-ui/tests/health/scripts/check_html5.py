#!/usr/bin/env python3
"""Parses each health report with html5lib and fails on the first parse error."""
import sys

import html5lib


def main(paths):
    failed = False
    for path in paths:
        with open(path, "rb") as document:
            parser = html5lib.HTMLParser(strict=False)
            parser.parse(document.read())
        for position, code, data in parser.errors:
            print(f"{path}:{position[0]}:{position[1]}: {code} {data}")
            failed = True
    if not paths:
        print("no document to check")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
