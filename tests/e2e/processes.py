"""What /proc says about processes: the tree below a process, its open
descriptors, what holds a port, and which processes carry a text in their
environment. Read by the harness, the end-to-end tests and the bench.

Processes come and go while /proc is read: a process or descriptor that
vanishes half-way is left out, never an error, except where a function says
otherwise."""

import os
import re
import socket
from pathlib import Path


def parent_of(pid):
    """The parent's id of `pid`, 0 when it cannot be read (it ended)."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
        return int(stat.rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def pids():
    """Every process id this user may see."""
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def descendants(root):
    """`root` and every process below it (a web engine's processes run under
    its sandbox helper)."""
    children = {}
    for pid in pids():
        children.setdefault(parent_of(pid), []).append(pid)
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def command_name(pid):
    """The kernel's short name of `pid` ("WebKitWebProces"), "" once it ended."""
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def web_processes(client_pid):
    """The engine's web processes that descend from the client."""
    return [pid for pid in descendants(client_pid) if command_name(pid).startswith("WebKitWebProces")]


def descriptors(pid):
    """{descriptor number: what it refers to} of `pid`, as readlink shows it
    ("socket:[123]", "/memfd:name (deleted)"). Raises OSError when `pid`
    has ended or is not this user's."""
    out = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            out[fd] = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
    return out


def pid_free(target):
    """A descriptor's target with process ids in /proc paths read as N."""
    return re.sub(r"^/proc/\d+/", "/proc/N/", target)


def memory_monitor(target):
    """The files the engine's UI process reads memory pressure from (a
    pid_free target): it opens them once, when it first watches a web
    process's memory (statm once a key has gone to a web process), whatever
    the bridge does. Any other file under /proc or /sys left open counts as
    a leak."""
    return target in ("/proc/meminfo", "/proc/zoneinfo", "/proc/N/cgroup", "/proc/N/statm") or \
        target.startswith("/sys/fs/cgroup/")


def _memory_file_name(target):
    """NAME of a memory file's path as /proc shows it ("/memfd:NAME (deleted)"),
    None for any other path."""
    target = target.removesuffix(" (deleted)")
    return target.removeprefix("/memfd:") if target.startswith("/memfd:") else None


def memory_file_uses(pid, name):
    """[(inode, what)] of the memory files called exactly `name` that `pid`
    holds open ("fd N") or maps (the line of /proc/PID/maps); [] once `pid`
    has ended."""
    uses = []
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if _memory_file_name(os.readlink(f"/proc/{pid}/fd/{fd}")) == name:
                    uses.append((os.stat(f"/proc/{pid}/fd/{fd}").st_ino, f"fd {fd}"))
            except OSError:
                continue
        for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
            fields = line.split(maxsplit=5)
            if len(fields) == 6 and _memory_file_name(fields[5]) == name:
                uses.append((int(fields[4]), line))
    except OSError:
        pass  # the process ended meanwhile
    return uses


def _listening_inodes(port):
    """Socket inodes listening on `port` (TCP, IPv4 or IPv6)."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            lines = Path(table).read_text().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and int(local.rsplit(":", 1)[1], 16) == port:
                inodes.add(inode)
    return inodes


def command_line(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def port_holder(port):
    """None when nothing listens on `port` and it can be bound; otherwise
    what holds it: "pid N (command line)" when that can be found."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            return None
        except OSError:
            pass
    inodes = {f"socket:[{i}]" for i in _listening_inodes(port)}
    for pid in pids():
        try:
            targets = set(descriptors(pid).values())
        except OSError:
            continue
        if inodes & targets:
            return f"pid {pid} ({command_line(pid)})"
    return "a process this user cannot see"


def processes_naming(text):
    """{pid: command line} of the processes but this one whose environment
    contains `text` (every process a harness session starts names its
    folder)."""
    found = {}
    needle = str(text).encode()
    for pid in pids():
        if pid == os.getpid():
            continue
        try:
            if needle not in Path(f"/proc/{pid}/environ").read_bytes():
                continue
        except OSError:
            continue  # gone meanwhile, or not ours to read
        found[pid] = command_line(pid)
    return found
