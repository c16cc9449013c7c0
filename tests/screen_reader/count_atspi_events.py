#!/usr/bin/env python3
"""Counts the AT-SPI object events one application sends, as a screen reader receives them.

Listens on the accessibility bus (pyatspi's registry) for every "object:" event and writes one
line per event of the application named on the command line (in any case): the time (seconds since the
epoch) and the event's type. The file is line-buffered, so a reader sees each event as it comes.
Runs until it is terminated. Usage: count_atspi_events.py APPLICATION_NAME OUTPUT_FILE
"""

import signal
import sys
import time

import pyatspi


def main():
    application, output = sys.argv[1], sys.argv[2]
    out = open(output, "w", buffering=1)

    def counted(event):
        try:
            host = event.host_application
            name = host.name if host is not None else ""
        except Exception:  # a source gone meanwhile: not the application's to count
            return
        if name.lower() == application.lower():
            out.write("%.6f %s\n" % (time.time(), event.type))

    pyatspi.Registry.registerEventListener(counted, "object:")
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    out.write("%.6f listening\n" % time.time())
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
