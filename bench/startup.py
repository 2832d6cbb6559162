#!/usr/bin/env python3
"""Start-up time and peak memory of the program beside a plain Qt dialog, on a
private X server with a window manager, with a fresh home for both.
    startup.py [RUNS]"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Display, Processes, build_dir, end_on_sigterm, program_env  # noqa: E402


def main():
    end_on_sigterm()
    runs = sys.argv[1] if len(sys.argv) > 1 else "20"
    build = build_dir()
    workdir = tempfile.mkdtemp(prefix="arvolt-bench-")
    procs = Processes()
    try:
        display = Display(procs, workdir)
        env = program_env(display, workdir)
        argv = [os.path.join(build, "bench", "startup_cost"), runs,
                "arvolt", "Arvolt", os.path.join(build, "Arvolt"),
                "qt_minimal", "Minimal", os.path.join(build, "bench", "minimal_dialog")]
        return subprocess.run(argv, env=env, timeout=600).returncode
    finally:
        procs.stop_all()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
