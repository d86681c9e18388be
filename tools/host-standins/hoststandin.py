#!/usr/bin/env python3
"""Linux stand-ins for the macOS host commands the client runs.

One script serves every command; it is installed under each command's name
(networksetup, route, stat, chmod, chown, osascript, dscacheutil, killall,
open) and acts by the name it was started under. State lives in a JSON file
named by DRAVIK_HOST_STATE (default: state.json beside this script), so tests
can prepare it and read back what was set. Every call is recorded under
"calls" as [command, arg, ...].

Switches in the state file:
  "fail": {"<command> <first-arg>": exit, "<command> <first-arg> <service>": exit}
      makes that call fail with the exit code, e.g. {"networksetup -setwebproxy": 1}
  "osascriptRefuse": true      the administrator prompt is refused (exit 1)
  "dnsNeedsAdmin": true        (default) -setdnsservers fails unless privileged
  "defaultInterface": "en0"    device of the default route; null for none
  "stat": {"/path": "root:admin -rwsr-xr-x"}   answers of stat -f
"""
import fcntl
import grp
import json
import os
import pwd
import re
import stat as statmod
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
STATE_PATH = os.environ.get("DRAVIK_HOST_STATE") or os.path.join(HERE, "state.json")
HEADING = "An asterisk (*) denotes that a network service is disabled."


def default_service(name, device, enabled=True):
    off = {"server": "", "port": 0, "enabled": False}
    return {"name": name, "device": device, "enabled": enabled,
            "web": dict(off), "secureweb": dict(off), "socks": dict(off),
            "autoproxy": False, "bypass": [], "dns": []}


def default_state():
    return {
        "services": [default_service("Wi-Fi", "en0"), default_service("Thunderbolt Bridge", "bridge0"),
                     default_service("Bluetooth PAN", "en5", enabled=False)],
        "defaultInterface": "en0",
        "dnsNeedsAdmin": True,
        "osascriptRefuse": False,
        "fail": {},
        "stat": {},
        "adminPrompts": 0,
        "calls": [],
    }


class State:
    def __enter__(self):
        os.makedirs(os.path.dirname(os.path.abspath(STATE_PATH)), exist_ok=True)
        self.lock = open(STATE_PATH + ".lock", "a+")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        try:
            with open(STATE_PATH, encoding="utf-8") as f:
                self.data = json.load(f)
        except (OSError, ValueError):
            self.data = default_state()
        base = default_state()
        for k, v in base.items():
            self.data.setdefault(k, v)
        return self.data

    def __exit__(self, *exc):
        tmp = STATE_PATH + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(self.data, f, indent=1)
        os.replace(tmp, STATE_PATH)
        fcntl.flock(self.lock, fcntl.LOCK_UN)
        self.lock.close()


def failure_for(state, command, args):
    fails = state.get("fail", {})
    keys = []
    if args:
        keys.append(f"{command} {args[0]}")
        if len(args) > 1:
            keys.append(f"{command} {args[0]} {args[1]}")
    keys.append(command)
    for k in reversed(keys):
        if k in fails:
            return int(fails[k])
    return None


def find_service(state, name):
    for s in state["services"]:
        if s["name"] == name:
            return s
    return None


def invalid():
    print("** Error: The parameters were not valid.", file=sys.stderr)
    return 4


def networksetup(state, args):
    if not args:
        return invalid()
    opt, rest = args[0], args[1:]
    if opt == "-listallnetworkservices":
        print(HEADING)
        for s in state["services"]:
            print(("" if s["enabled"] else "*") + s["name"])
        return 0
    if opt == "-listnetworkserviceorder":
        blocks = [HEADING]
        for i, s in enumerate(state["services"], 1):
            mark = "" if s["enabled"] else "*"
            blocks.append(f"({i}) {mark}{s['name']}\n(Hardware Port: {s['name']}, Device: {s['device']})")
        print("\n\n".join(blocks))
        return 0
    if not rest:
        return invalid()
    service = find_service(state, rest[0])
    if service is None:
        print(f"{rest[0]} is not a recognized network service.", file=sys.stderr)
        return 4
    kinds = {"-setwebproxy": "web", "-setsecurewebproxy": "secureweb", "-setsocksfirewallproxy": "socks"}
    states = {"-setwebproxystate": "web", "-setsecurewebproxystate": "secureweb", "-setsocksfirewallproxystate": "socks"}
    getters = {"-getwebproxy": "web", "-getsecurewebproxy": "secureweb", "-getsocksfirewallproxy": "socks"}
    if opt in kinds:
        if len(rest) < 3 or not rest[2].isdigit():
            return invalid()
        service[kinds[opt]].update({"server": rest[1], "port": int(rest[2]), "enabled": True})
        return 0
    if opt in states or opt == "-setautoproxystate":
        if len(rest) != 2 or rest[1] not in ("on", "off"):
            return invalid()
        if opt == "-setautoproxystate":
            service["autoproxy"] = rest[1] == "on"
        else:
            service[states[opt]]["enabled"] = rest[1] == "on"
        return 0
    if opt in getters:
        p = service[getters[opt]]
        print(f"Enabled: {'Yes' if p['enabled'] else 'No'}\nServer: {p['server']}\nPort: {p['port']}\nAuthenticated Proxy Enabled: 0")
        return 0
    if opt == "-setproxybypassdomains":
        domains = rest[1:]
        service["bypass"] = [] if domains == ["Empty"] else domains
        return 0
    if opt == "-getproxybypassdomains":
        print("\n".join(service["bypass"]) if service["bypass"] else "There aren't any bypass domains set on " + service["name"] + ".")
        return 0
    if opt == "-getdnsservers":
        if service["dns"]:
            print("\n".join(service["dns"]))
        else:
            print(f"There aren't any DNS Servers set on {service['name']}.")
        return 0
    if opt == "-setdnsservers":
        if state.get("dnsNeedsAdmin", True) and os.environ.get("DRAVIK_HOST_PRIVILEGED") != "1":
            print("You need administrator privileges to change DNS settings.", file=sys.stderr)
            return 14
        servers = rest[1:]
        service["dns"] = [] if servers == ["Empty"] else servers
        return 0
    return invalid()


def route(state, args):
    if args[:3] == ["-n", "get", "default"]:
        iface = state.get("defaultInterface")
        print("   route to: default\ndestination: default\n       mask: default\n    gateway: 192.168.1.1")
        if iface:
            print(f"  interface: {iface}")
        print("      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>")
        return 0
    print("route: bad command", file=sys.stderr)
    return 1


def stat_cmd(state, args):
    if len(args) != 3 or args[0] != "-f":
        print("usage: stat -f format file", file=sys.stderr)
        return 1
    path = args[2]
    if path in state.get("stat", {}):
        print(state["stat"][path])
        return 0
    try:
        st = os.stat(path)
    except OSError as e:
        print(f"stat: {path}: {e.strerror}", file=sys.stderr)
        return 1
    owner = pwd.getpwuid(st.st_uid).pw_name if st.st_uid is not None else str(st.st_uid)
    try:
        group = grp.getgrgid(st.st_gid).gr_name
    except KeyError:
        group = str(st.st_gid)
    out = args[1].replace("%Su", owner).replace("%Sg", group).replace("%Sp", statmod.filemode(st.st_mode))
    print(out)
    return 0


def set_stat(state, path, owner=None, mode_change=None):
    current = state.setdefault("stat", {}).get(path, "staff:staff -rwxr-xr-x")
    who, mode = current.split(" ", 1)
    if owner:
        who = owner
    if mode_change == "+sx":
        m = list(mode)
        m[3] = "s"
        mode = "".join(m)
    state["stat"][path] = f"{who} {mode}"


def chmod(state, args):
    if len(args) == 2 and args[0] == "+sx":
        if os.environ.get("DRAVIK_HOST_PRIVILEGED") != "1":
            print("chmod: Operation not permitted", file=sys.stderr)
            return 1
        set_stat(state, args[1], mode_change="+sx")
    return 0


def chown(state, args):
    if len(args) == 2:
        if os.environ.get("DRAVIK_HOST_PRIVILEGED") != "1":
            print("chown: Operation not permitted", file=sys.stderr)
            return 1
        set_stat(state, args[1], owner=args[0])
    return 0


SCRIPT_RE = re.compile(r'^do shell script "((?:[^"\\]|\\.)*)" with administrator privileges$', re.S)


def osascript(state, args):
    if len(args) != 2 or args[0] != "-e":
        print("osascript: usage", file=sys.stderr)
        return 1
    m = SCRIPT_RE.match(args[1])
    if not m:
        print("osascript: syntax error", file=sys.stderr)
        return 1
    state["adminPrompts"] = state.get("adminPrompts", 0) + 1
    if state.get("osascriptRefuse"):
        print("execution error: User canceled. (-128)", file=sys.stderr)
        return 1
    command = re.sub(r'\\(.)', r'\1', m.group(1))
    state["lastAdminCommand"] = command
    return -1, command  # run after the state is saved


def record_only(state, args):
    return 0


HANDLERS = {"networksetup": networksetup, "route": route, "stat": stat_cmd, "chmod": chmod, "chown": chown,
            "osascript": osascript, "dscacheutil": record_only, "killall": record_only, "open": record_only}


def main():
    command = os.path.basename(sys.argv[0])
    args = sys.argv[1:]
    handler = HANDLERS.get(command)
    if handler is None:
        print(f"unknown stand-in {command}", file=sys.stderr)
        return 127
    deferred = None
    with State() as state:
        state["calls"].append([command] + args)
        code = failure_for(state, command, args)
        if code is not None:
            print(f"{command}: failing as told", file=sys.stderr)
            return code
        result = handler(state, args)
        if isinstance(result, tuple):
            deferred = result[1]
            result = 0
    if deferred is not None:
        env = dict(os.environ)
        env["PATH"] = HERE + os.pathsep + env.get("PATH", "")
        env["DRAVIK_HOST_PRIVILEGED"] = "1"
        # The absolute macOS tool paths used inside admin commands map to the stand-ins.
        deferred = deferred.replace("/usr/sbin/networksetup", os.path.join(HERE, "networksetup"))
        proc = subprocess.run(["sh", "-c", deferred], env=env)
        return proc.returncode
    return result


if __name__ == "__main__":
    sys.exit(main())
