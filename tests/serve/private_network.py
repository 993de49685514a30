"""A private network namespace for a test whose clients look up the VXI-11
port mapper on port 111: the script runs itself again under `unshare -n`, with
its own loopback up, so that its server and clients meet nobody else's (and
no port mapper of the machine). It needs root, as CI has it; where unshare or
ip cannot do it the test fails, it does not skip."""

import ctypes
import os
import subprocess
import sys

MARK = "TALVANE_TEST_PRIVATE_NETWORK"


MS_BIND = 4096
MS_REC = 16384


def keep_visible(original, folder, path):
    """Binds path, as it stood under folder before the tmpfs covered it (the
    directory descriptor original), back at its place."""
    os.makedirs(path, exist_ok=True)
    inside = "/proc/self/fd/%d/%s" % (original, os.path.relpath(path, folder))
    # mount(2) itself: the kernel follows the descriptor's link to the folder
    # underneath, where mount(8) would spell it as a path into the tmpfs.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.mount(inside.encode(), path.encode(), None, MS_BIND | MS_REC, None) != 0:
        error = ctypes.get_errno()
        sys.exit("cannot keep %s visible over the private %s: %s" % (path, folder, os.strerror(error)))


def enter(private_folders=(), keep=()):
    """Returns inside the namespace (the first call re-runs the script there
    and exits with its status). private_folders: in a mount namespace of its
    own as well, with a tmpfs on each folder named: /run, where a port mapper
    started by the test (rpcbind) keeps its socket and state apart from the
    machine's; /tmp, where a fixed name the test's commands use
    (/tmp/ttyGPIB) meets no other run's. keep: folders the test needs that
    may stand under a private folder (a source or build tree in /tmp), bound
    back in place over the tmpfs."""
    if os.environ.get(MARK) == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        for folder in private_folders:
            held = sorted({os.path.realpath(path) for path in keep
                           if os.path.realpath(path).startswith(folder.rstrip("/") + "/")})
            original = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
            try:
                subprocess.run(["mount", "-t", "tmpfs", "tmpfs", folder], check=True)
                for path in held:
                    keep_visible(original, folder, path)
            finally:
                os.close(original)
        return
    environment = dict(os.environ, **{MARK: "1"})
    namespaces = ["-n", "-m"] if private_folders else ["-n"]
    try:
        done = subprocess.run(["unshare"] + namespaces + ["--", sys.executable] + sys.argv, env=environment)
    except OSError as error:
        sys.exit("cannot run unshare for a private network: %s" % error)
    sys.exit(done.returncode)
