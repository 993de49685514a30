"""A private network namespace for a test whose clients look up the VXI-11
port mapper on port 111: the script runs itself again under `unshare -n`, with
its own loopback up, so that its server and clients meet nobody else's (and
no port mapper of the machine). It needs root, as CI has it; where unshare or
ip cannot do it the test fails, it does not skip."""

import os
import subprocess
import sys

MARK = "TALVANE_TEST_PRIVATE_NETWORK"


def enter(private_folders=()):
    """Returns inside the namespace (the first call re-runs the script there
    and exits with its status). private_folders: in a mount namespace of its
    own as well, with a tmpfs on each folder named: /run, where a port mapper
    started by the test (rpcbind) keeps its socket and state apart from the
    machine's; /tmp, where a fixed name the test's commands use
    (/tmp/ttyGPIB) meets no other run's."""
    if os.environ.get(MARK) == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        for folder in private_folders:
            subprocess.run(["mount", "-t", "tmpfs", "tmpfs", folder], check=True)
        return
    environment = dict(os.environ, **{MARK: "1"})
    namespaces = ["-n", "-m"] if private_folders else ["-n"]
    try:
        done = subprocess.run(["unshare"] + namespaces + ["--", sys.executable] + sys.argv, env=environment)
    except OSError as error:
        sys.exit("cannot run unshare for a private network: %s" % error)
    sys.exit(done.returncode)
