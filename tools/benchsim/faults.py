"""The camera's fault modes, read from camera_faults.txt beside this file,
which the C++ tests read too."""

import os

FAULTS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "camera_faults.txt")


def read(path: str = FAULTS_FILE) -> tuple:
    """The names in the order of the file: the first word of each line that
    is neither empty nor a comment."""
    with open(path, encoding="utf-8") as f:
        return tuple(
            line.split()[0] for line in f if line.strip() and not line.lstrip().startswith("#")
        )


FAULTS = read()

# What one recording can be made to do whatever the fault mode (the camera's
# set_recording_fault says what each does).
RECORDING_FAULTS = ("info-size-zero", "short-length", "refuse-delete", "endless-body",
                    "endless-chunk-huge")
