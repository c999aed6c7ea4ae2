#!/usr/bin/env python3
"""The release package under Wine, as a user meets it: installed with
msiexec into a copy of a freshly booted prefix (first an older version,
then this one over it), started from its Start-menu shortcut until the main
frame is painted, its COM classes created by a script client, and removed
again. The prefix is "<test prefix>-clean" (tools/setup.sh keeps it).

install_test.py --build <build> --release <release> --msi <package>
                --package-source <package/> --target <target> --wine <loader>
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

PRODUCT = "Tovemo"
UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
CLASSES = "HKLM\\Software\\Classes"
SHELL_FOLDERS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"
# The 32-bit view: the system's type-library registration of a 64-bit
# library writes its interfaces there too; the package serves its own view.
OTHER_VIEW = "\\wow6432node"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def log(text):
    print("[install test] " + text, flush=True)


class Prefix:
    def __init__(self, wine, folder):
        self.wine = wine
        self.folder = folder
        self.env = dict(os.environ, WINEPREFIX=folder)

    def run(self, *args, check_result=True, env=None, timeout=180):
        # Output into a file, not a pipe: the prefix's own processes
        # (services, the desktop) inherit it and would hold a pipe open.
        with tempfile.TemporaryFile() as out:
            result = subprocess.run([self.wine] + list(args), env=dict(self.env, **(env or {})),
                                    stdout=out, stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            output = out.read().decode("utf-8", "replace")
        if check_result and result.returncode != 0:
            raise Failure("%s ended with %d:\n%s" % (" ".join(args), result.returncode, output))
        return result.returncode, output

    def start(self, *args, env=None):
        return subprocess.Popen([self.wine] + list(args), env=dict(self.env, **(env or {})),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unix(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        check(drive.upper() == "C", "not on drive C: " + windows_path)
        path = os.path.join(self.folder, "drive_c")
        for part in rest.strip("\\").split("\\"):
            # The prefix's file system keeps Wine's own case of each name.
            names = {n.lower(): n for n in os.listdir(path)} if os.path.isdir(path) else {}
            path = os.path.join(path, names.get(part.lower(), part))
        return path

    def classes(self):
        """HKLM\\Software\\Classes as the running prefix holds it (regedit's export)."""
        handle, path = tempfile.mkstemp(suffix=".reg", dir=self.folder)
        os.close(handle)
        try:
            self.run("regedit", "/e", windows(path), "HKEY_LOCAL_MACHINE\\Software\\Classes")
            with open(path, "rb") as f:
                return parse_registry(f.read(), "hkey_local_machine\\")
        finally:
            os.remove(path)

    def saved(self, name="system.reg"):
        """A registry file of the prefix as Wine last saved it (all of it
        when no server runs), keys relative to its root."""
        with open(os.path.join(self.folder, name), "rb") as f:
            return parse_registry(f.read(), "")

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def parse_registry(data, root):
    """{key (lower case, below root): sorted value lines} of an exported
    (UTF-16) or saved (Wine's own) registry file."""
    text = data.decode("utf-16") if data[:2] == b"\xff\xfe" else data.decode("utf-8", "replace")
    entries, current, pending = {}, None, ""
    for line in text.splitlines():
        line = pending + line.strip()
        pending = ""
        if line.endswith("\\") and current is not None and not line.startswith("["):
            pending = line[:-1]
            continue
        if line.startswith("["):
            name = line[1:line.rindex("]")]
            if root:
                name = name.lower()
                current = name[len(root):] if name.startswith(root) else None
            else:
                current = name.replace("\\\\", "\\").lower()
            if current is not None:
                entries[current] = []
        elif current is not None and line and not line.startswith("#"):
            entries[current].append(line)
    return {k: sorted(v) for k, v in entries.items()}


def value_of(entries, key, name):
    for line in entries.get(key.lower(), []):
        if line.lower().startswith('"%s"=' % name.lower()):
            text = line.split("=", 1)[1]
            if text.startswith("str(2):"):
                text = text[len("str(2):"):]
            return text.strip('"').replace("\\\\", "\\")
    return None


def windows(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def products(entries):
    """(product code, version) of every installed Tovemo in a registry
    branch (keys relative to HKLM)."""
    found = []
    uninstall = "software\\microsoft\\windows\\currentversion\\uninstall\\"
    for key in entries:
        if key.startswith(uninstall) and value_of(entries, key, "DisplayName") == PRODUCT:
            found.append((key[len(uninstall):], value_of(entries, key, "DisplayVersion")))
    return sorted(found)


def installed(prefix):
    code, output = prefix.run("reg", "query", UNINSTALL, "/s")
    entries, current = {}, None
    for line in output.splitlines():
        if line.upper().startswith("HKEY_LOCAL_MACHINE\\"):
            current = line.strip()[len("HKEY_LOCAL_MACHINE\\"):].lower()
            entries[current] = []
        elif current is not None and line.strip():
            parts = line.split(None, 2)
            if len(parts) == 3:
                entries[current].append('"%s"="%s"' % (parts[0], parts[2].strip()))
    return products(entries)


def own_view(entries, below=""):
    return {k[len(below):]: v for k, v in entries.items() if k.startswith(below) and OTHER_VIEW not in k}


def identifiers(idl, app_id):
    """What names ui.dll's registration: the IDs of its IDL and application
    ID, its ProgIDs and its file's AppID key."""
    with open(idl, encoding="utf-8") as f:
        ids = {"{%s}" % u.lower() for u in re.findall(r"uuid\(\s*([0-9A-Fa-f-]{36})\s*\)", f.read())}
    ids.add(app_id.lower())
    return lambda key: (key.startswith("tovemo.") or key.startswith("appid\\ui.dll")
                        or any(part in ids for part in key.split("\\")))


def registration(entries, ours):
    return {k: v for k, v in entries.items() if ours(k)}


def differences(before, after):
    keys = sorted(set(before) | set(after))
    return ["%s: %s -> %s" % (k, before.get(k), after.get(k)) for k in keys if before.get(k) != after.get(k)]


def wait_for_line(path, text, process, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                if text.encode() in f.read():
                    return True
        if process is not None and process.poll() is not None and process.returncode != 0:
            return False
        time.sleep(0.1)
    return False


def run_test(args, work):
    template = os.environ.get("WINEPREFIX", "") + "-clean"
    check(os.path.isfile(os.path.join(template, ".tovemo-stamp")),
          "no clean Wine prefix at %s (tools/setup.sh makes it; run ./tovemo.sh test)" % template)

    started = time.time()
    built = subprocess.run(["cmake", "--build", args.build, "--target", "tovemo_package"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(built.returncode == 0, "the package did not build:\n" + built.stdout.decode("utf-8", "replace"))
    sys.path.insert(0, args.package_source)
    from make_msi import product_version  # noqa: E402
    version = product_version(os.path.join(args.release, "Tovemo", "tovemo.exe"))
    major, minor, build, _ = (int(p) for p in version.split("."))
    older = "%d.%d.%d.0" % ((major, minor, build - 1) if build else (major, minor - 1, 0) if minor else (major - 1, 0, 0))
    older_msi = os.path.join(work, "older.msi")
    subprocess.run([sys.executable, "-B", os.path.join(args.package_source, "make_msi.py"), "--target", args.target,
                    "--folder", os.path.join(args.release, "Tovemo"), "--icon",
                    os.path.join(args.build, "tovemo", "app", "tovemo.ico"),
                    "--registration", os.path.join(args.package_source, "..", "ui", "registration"),
                    "--idl", os.path.join(args.package_source, "..", "ui", "ui.idl"),
                    "--work", os.path.join(work, "older"), "--msi", older_msi, "--version", older],
                   check=True, stdout=subprocess.DEVNULL)
    log("packages %s and %s made in %.1f s" % (version, older, time.time() - started))

    started = time.time()
    prefix = Prefix(args.wine, os.path.join(work, "prefix"))
    shutil.copytree(template, prefix.folder, symlinks=True)
    log("clean prefix copied in %.1f s" % (time.time() - started))
    try:
        scenario(prefix, args, work, version, older, older_msi)
    finally:
        prefix.stop()


def scenario(prefix, args, work, version, older, older_msi):
    # Each target's prefix is of its own width: its programs' folder.
    program_files = "C:\\Program Files"
    clean = prefix.saved()
    folders = prefix.saved("user.reg")
    shell_folders = SHELL_FOLDERS.split("\\", 1)[1]
    # One server for the whole run, so every program starts warm; it ends
    # by itself 15 s after the last program, should this test be killed.
    subprocess.run(["wineserver", "-p15"], env=prefix.env, check=True)

    # The older version, as a user would have it: edited service settings,
    # and the options sheet's Startup shortcut.
    started = time.time()
    prefix.run("msiexec", "/i", windows(older_msi), "/qn")
    check([v for _, v in installed(prefix)] == [older], "older install: %s" % installed(prefix))
    program = prefix.unix(program_files + "\\Tovemo")
    settings = os.path.join(program, "tovemo-service.ini")
    check(os.path.isfile(settings), "no tovemo-service.ini in " + program)
    with open(settings, "ab") as f:
        f.write(b"; the user's own line\r\n")
    startup = value_of(folders, shell_folders, "Startup")
    check(startup, "the prefix has no Startup folder")
    auto_start = os.path.join(prefix.unix(startup), "Tovemo.lnk")
    os.makedirs(os.path.dirname(auto_start), exist_ok=True)
    with open(auto_start, "wb") as f:
        f.write(b"L\0\0\0")

    prefix.run("msiexec", "/i", windows(args.msi), "/qn")
    log("installed %s, then %s over it, in %.1f s" % (older, version, time.time() - started))
    products_now = installed(prefix)
    check([v for _, v in products_now] == [version], "after the upgrade the installed programs list %s" % products_now)
    shipped = sorted(os.listdir(os.path.join(args.release, "Tovemo")))
    check(sorted(os.listdir(program)) == shipped, "program folder %s, package %s" % (os.listdir(program), shipped))
    with open(settings, "rb") as f:
        check(b"the user's own line" in f.read(), "the upgrade overwrote the user's tovemo-service.ini")
    check(os.path.exists(auto_start), "the upgrade removed the Startup shortcut")

    # Started the way a user starts it: from the Start menu.
    menu = [os.path.join(root, name) for root, _, names in os.walk(os.path.join(prefix.folder, "drive_c"))
            for name in names if name.lower() == "tovemo.lnk" and "start menu" in root.lower()
            and "startup" not in root.lower()]
    check(len(menu) == 1, "Start-menu shortcuts: %s" % menu)
    profile = os.path.join(prefix.unix(value_of(folders, shell_folders, "AppData")), "Tovemo")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "tovemo.ini"), "wb") as f:
        f.write("[general]\r\nauto_sign_in=0\r\nauto_check_updates=0\r\n".encode("utf-16"))
    run_log = os.path.join(work, "run.log")
    started = time.time()
    shortcut = prefix.start("start", "/unix", menu[0],
                            env={"NSPR_LOG_MODULES": "tovemo:4", "NSPR_LOG_FILE": windows(run_log)})
    painted = wait_for_line(run_log, "main frame: painted", shortcut, 90)
    shortcut.wait(timeout=30)
    prefix.run(program_files + "\\Tovemo\\tovkill.exe", check_result=False)
    check(painted, "the installed program painted no main frame; its log:\n" +
          (open(run_log, errors="replace").read() if os.path.exists(run_log) else "(none)"))
    log("the Start-menu shortcut's program painted its frame in %.1f s" % (time.time() - started))

    # A script client creates the repository's class by its ProgIDs.
    code, output = prefix.run("cscript", "//nologo", windows(os.path.join(args.package_source, "tests", "progids.js")),
                              check_result=False)
    check(code == 0, "the script client failed (%d):\n%s" % (code, output))
    log("script client: " + " ".join(output.split()))

    # The package's registration is ui.dll's own: removed and written again
    # by its DllUnregisterServer and DllRegisterServer, nothing changes.
    sys.path.insert(0, args.package_source)
    from make_msi import UI_APP_ID  # noqa: E402
    ours = identifiers(os.path.join(args.package_source, "..", "ui", "ui.idl"), UI_APP_ID)
    by_package = registration(own_view(prefix.classes(), "software\\classes\\"), ours)
    check("tovemo.repositorydispatch" in by_package, "the package registered no Tovemo.RepositoryDispatch")
    server = program_files + "\\Tovemo\\ui.dll"
    prefix.run("regsvr32", "/s", "/u", server)
    prefix.run("regsvr32", "/s", server)
    by_server = registration(own_view(prefix.classes(), "software\\classes\\"), ours)
    # The installer's folder texts end with a backslash, the system's
    # type-library registration writes the same folder without one.
    for entries in (by_package, by_server):
        for key in entries:
            if key.startswith("typelib\\") and key.endswith("\\helpdir"):
                entries[key] = [line.replace('\\\\"', '"') for line in entries[key]]
    check(by_package == by_server, "the package's registration differs from DllRegisterServer's:\n" +
          "\n".join(differences(by_package, by_server)))
    check(not registration(own_view(clean, "software\\classes\\"), ours), "the clean prefix has ui.dll's keys")
    log("registration: %d keys, the same as DllRegisterServer's" % len(by_package))

    data = sorted(os.listdir(profile))
    started = time.time()
    prefix.run("msiexec", "/x", windows(args.msi), "/qn")
    log("removed in %.1f s" % (time.time() - started))
    prefix.stop()
    after = prefix.saved()
    check(not products(after), "still installed: %s" % products(after))
    if os.path.exists(program):
        raise Failure("the program folder stays: %s" % os.listdir(program))
    check(not os.path.exists(menu[0]), "the Start-menu shortcut stays")
    check(not os.path.exists(auto_start), "the Startup shortcut stays")
    check(sorted(os.listdir(profile)) == data, "AppData\\Tovemo changed: %s -> %s" % (data, os.listdir(profile)))
    left = sorted(registration(own_view(after, "software\\classes\\"), ours))
    check(not left, "left in the registry:\n" + "\n".join(left))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name in ("--build", "--release", "--msi", "--package-source", "--target", "--wine"):
        parser.add_argument(name, required=True)
    args = parser.parse_args(argv)
    work = tempfile.mkdtemp(prefix="install-test.", dir=os.path.abspath(args.build))
    try:
        run_test(args, work)
    except Failure as failure:
        print("[install test] FAILED: %s" % failure, flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
