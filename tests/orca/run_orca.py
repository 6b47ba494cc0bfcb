"""Starts Debian's Orca as /usr/bin/orca does, with its own arguments, but
blind to other Orcas: /usr/bin/orca refuses to start while any process of
the user is named "orca" (pgrep, whatever its session), and names itself so.
A test's Orca has a session of its own and must neither stop for nor stop
anyone else's."""

import importlib.machinery
import importlib.util
import sys

ORCA = "/usr/bin/orca"

loader = importlib.machinery.SourceFileLoader("orca_launcher", ORCA)
launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_launcher", loader))
loader.exec_module(launcher)
launcher.otherOrcas = lambda: []


def name_for_toolkit_only(name):
    # GTK takes the application's name from argv[0]; the process keeps its own
    sys.argv[0] = name


launcher.setProcessName = name_for_toolkit_only
sys.exit(launcher.main())
