"""What the runner samples of a client from /proc while it runs: resident
memory by kind and by mapping, and CPU time by process and thread."""

import os

from processes import descendants


def rss_parts(pid):
    """RssAnon, RssFile and RssShmem of `pid` in KiB."""
    parts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("RssAnon", "RssFile", "RssShmem"):
                parts[key] = int(value.split()[0])
    return parts


def thread_group(proc_name, root, pid, tid, name):
    """Which part of the client a thread's CPU time counts to."""
    if pid == root:
        if tid == pid:
            return "ui main thread"
        return {"talmire-calls": "ui command workers", "talmire-arena": "ui arena maker"}.get(name, "ui other threads")
    if proc_name.startswith("WebKitWebProces"):
        if tid == pid:
            return "web main thread"
        if "Compositor" in name:
            return "web compositor"
        if name.startswith("Skia"):
            return "web painting"
        return "web other threads"
    if proc_name.startswith("WebKitNetworkPr"):
        return "network process"
    return "other processes"


def cpu_by_group(root):
    """CPU ms of the client's process tree so far, by thread_group: the
    scheduler's run time (ns) where the kernel keeps it, else clock ticks."""
    tick = 1000 / os.sysconf("SC_CLK_TCK")
    groups = {}
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                proc_name = f.read().strip()
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{pid}/task/{tid}"
            try:
                with open(base + "/comm") as f:
                    name = f.read().strip()
                try:
                    with open(base + "/schedstat") as f:
                        ms = int(f.read().split()[0]) / 1e6
                except OSError:
                    with open(base + "/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    ms = (int(fields[11]) + int(fields[12])) * tick
            except (OSError, ValueError, IndexError):
                continue  # the thread ended meanwhile
            key = thread_group(proc_name, root, pid, int(tid), name)
            groups[key] = groups.get(key, 0.0) + ms
    return groups


def cpu_between(before, after):
    """CPU ms per group spent between two cpu_by_group samples (threads that
    ended meanwhile are lost to it)."""
    return {k: max(0.0, after.get(k, 0.0) - before.get(k, 0.0)) for k in set(before) | set(after)}


def smaps_by_kind(pid):
    """Resident KiB of `pid` by what is mapped: the executable (with the
    compiled-in pack), other files (libraries, fonts, the engine's data),
    each memory file by name, other shared memory, the heap and the rest of
    anonymous memory."""
    exe = os.readlink(f"/proc/{pid}/exe")
    kinds = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if not fields[0].endswith(":"):  # a mapping's header line
                path = " ".join(fields[5:])
                if path.startswith("/memfd:"):
                    name = "memory file " + path.removeprefix("/memfd:").removesuffix(" (deleted)")
                elif path.startswith("/SYSV"):
                    name = "System V shared memory"
                elif path.startswith("/dev/shm/"):
                    name = "POSIX shared memory"
                elif path == exe:
                    name = "the executable"
                elif path.startswith("/"):
                    name = "other files"
                elif path == "[heap]":
                    name = "heap"
                else:
                    name = "other anonymous" if not path or path.startswith("[anon") else path
            elif fields[0] == "Rss:":
                kinds[name] = kinds.get(name, 0) + int(fields[1])
    return kinds
