# Loaded by Orca's Python alone (scripts/with-screen-reader puts this folder first on its
# PYTHONPATH): the file named by ORCA_LINE_BUFFERED_FILE, when Orca opens it for writing, is
# line-buffered, so that each utterance Orca logs there is in the file as it is said.
import builtins
import os

_path = os.environ.get("ORCA_LINE_BUFFERED_FILE")
if _path:
    _open = builtins.open

    def _line_buffered_open(file, mode="r", *args, **kwargs):
        if isinstance(file, str) and "w" in mode and os.path.abspath(file) == os.path.abspath(_path):
            kwargs["buffering"] = 1
        return _open(file, mode, *args, **kwargs)

    builtins.open = _line_buffered_open
