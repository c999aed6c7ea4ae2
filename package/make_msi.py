#!/usr/bin/env python3
"""The Windows Installer package of a release folder (stage_release.py):
every file into Program Files\\Tovemo (the 64-bit folder for x86_64), a
Start-menu shortcut to tovemo.exe, ui.dll's COM classes and type library as
registry rows of the package, and the product's entry among the installed
programs with tovemo.exe's own product version.

wixl writes the package from a generated .wxs; msibuild then adds what
wixl cannot say: the registry rows (ui.dll's registration scripts and type
library), the removal of the Startup shortcut on uninstall, a real target
for the shortcut, the user's own tovemo-service.ini kept over an upgrade,
and an upgrade that installs over the older version before removing it.

make_msi.py --target x86_64 --folder <release folder> --icon <tovemo.ico>
            --registration <ui/registration> --idl <ui/ui.idl>
            --work <folder> --msi <file> [--version a.b.c.d]
"""

import argparse
import hashlib
import os
import struct
import subprocess
import sys
import uuid
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from regscript import registry_rows  # noqa: E402
from typelib_keys import typelib_rows  # noqa: E402

NAMESPACE = uuid.UUID("ce7de43b-54b9-404e-8d7d-9fa95d8c766f")
# One product line per target: a newer package of a target replaces an
# older one of the same target only.
UPGRADE_CODES = {"i686": "{16C32756-6F0D-4D23-A71B-48ABCB36D7B2}",
                 "x86_64": "{57C2BC85-8411-4338-9FDD-50DDEAA2F6EE}"}

PROGRAM = "tovemo.exe"
COM_SERVER = "ui.dll"
USER_SETTINGS = "tovemo-service.ini"
# The shortcut the options sheet makes in the user's Startup folder.
AUTO_START_SHORTCUT = "Tovemo.lnk"

# ui.dll's registration in its own order: the application ID, then the
# class table (ui/src/class_table.cpp) with its replacements. The install
# test compares what the package writes with ui.dll's DllRegisterServer.
UI_APP_ID = "{E1D16F2D-0CB2-42C2-9BDF-3AA3DC42562F}"
UI_SCRIPTS = [
    ("app_id", {}),
    ("AlbumDispatch", {}), ("CategoryDispatch", {}), ("AlbumInfoView", {}), ("CategoryInfoView", {}),
    ("NodeAccountCheckInfoDispatch", {}), ("NodeAccountInfoDispatch", {}), ("NodeDispatch", {}),
    ("PictureDispatch", {}), ("PictureInfoView", {}), ("RepositoryDispatch", {}),
    ("RepositoryNavigatorView", {}), ("RepositoryView", {"OLEMISC": "131473"}),
]

# The standard places of the registry actions, which wixl leaves out of a
# package whose registry rows it did not write itself.
REGISTRY_ACTIONS = [("RemoveRegistryValues", 2600), ("WriteRegistryValues", 5000)]

# Component attributes of the Windows Installer.
NEVER_OVERWRITE = 0x80
WIN64 = 0x100
# After InstallFinalize: the new files are in place and the new product is
# registered before the older product is taken away, so what both share
# stays (and the user's own settings file with it).
REMOVE_EXISTING_PRODUCTS_AFTER = 6601


def product_version(program):
    """The product version of a PE file's version block (a.b.c.d)."""
    with open(program, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        raise SystemExit("%s has no version block" % program)
    ms, ls = struct.unpack_from("<II", data, at + 16)
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def guid(*parts):
    return "{%s}" % str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper()


def identifier(name):
    """A Windows Installer identifier for a file name."""
    text = "".join(c if c.isalnum() or c in "._" else "_" for c in name)
    return text if text[0].isalpha() or text[0] == "_" else "_" + text


def write_wxs(path, target, version, folder, files, icon):
    win64 = target == "x86_64"
    w64 = ' Win64="yes"' if win64 else ""
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        '  <Product Id="%s" Name="Tovemo" Version="%s" Manufacturer="Tovemo" Language="1033" UpgradeCode="%s">'
        % (guid("product", target, version), version, UPGRADE_CODES[target]),
        '    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine" Description="Tovemo %s" />'
        % version,
        '    <MajorUpgrade DowngradeErrorMessage="A newer version of Tovemo is already installed." />',
        '    <Media Id="1" Cabinet="tovemo.cab" EmbedCab="yes" />',
        '    <Icon Id="tovemo.ico" SourceFile=%s />' % quoteattr(icon),
        '    <Property Id="ARPPRODUCTICON" Value="tovemo.ico" />',
        # The user's Startup folder as the shell keeps it (HKCU: the user
        # who uninstalls).
        '    <Property Id="USERSTARTUPFOLDER">',
        '      <RegistrySearch Id="UserStartupFolder" Root="HKCU" Type="raw" Name="Startup"'
        ' Key="Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders" />',
        '    </Property>',
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        '      <Directory Id="%s">' % ("ProgramFiles64Folder" if win64 else "ProgramFilesFolder"),
        '        <Directory Id="INSTALLDIR" Name="Tovemo">',
    ]
    for name in files:
        key = identifier(name)
        lines.append('          <Component Id="%s" Guid="%s"%s>' % (key, guid("component", target, name), w64))
        if name == PROGRAM:
            lines += [
                '            <File Id="%s" Source=%s KeyPath="yes">' % (key, quoteattr(os.path.join(folder, name))),
                '              <Shortcut Id="StartMenuShortcut" Directory="ProgramMenuFolder" Name="Tovemo"'
                ' Description="Tovemo" WorkingDirectory="INSTALLDIR" Icon="tovemo.ico" />',
                '            </File>',
            ]
        else:
            lines.append('            <File Id="%s" Source=%s KeyPath="yes" />'
                         % (key, quoteattr(os.path.join(folder, name))))
        lines.append('          </Component>')
    lines += [
        '        </Directory>',
        '      </Directory>',
        '      <Directory Id="ProgramMenuFolder" />',
        '    </Directory>',
        '    <Feature Id="Tovemo" Title="Tovemo" Level="1">',
    ]
    lines += ['      <ComponentRef Id="%s" />' % identifier(name) for name in files]
    lines += ['    </Feature>', '  </Product>', '</Wix>', '']
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def registry(registration, idl, win64):
    """ui.dll's rows: its scripts, then its type library."""
    module = "[#%s]" % identifier(COM_SERVER)
    rows = []
    for script, extra in UI_SCRIPTS:
        with open(os.path.join(registration, script + ".regscript"), encoding="utf-8-sig") as f:
            text = f.read()
        rows += registry_rows(text, dict({"MODULE": module, "APPID": UI_APP_ID}, **extra))
    with open(idl, encoding="utf-8") as f:
        rows += typelib_rows(f.read(), module, "[INSTALLDIR]", win64)
    return rows


def idt_field(value):
    if value is None:
        return ""
    if any(c in value for c in "\t\r\n"):
        raise SystemExit("a registry text holds a tab or a line break: %r" % value)
    return value


def write_registry_idt(path, rows, component):
    lines = ["Registry\tRoot\tKey\tName\tValue\tComponent_", "s72\ti2\tl255\tL255\tL0\ts72", "Registry\tRegistry"]
    seen = {}
    for key, name, value in rows:
        row_id = "reg" + hashlib.sha1(("%s|%s" % (key, name)).lower().encode()).hexdigest()[:24].upper()
        if row_id in seen:
            if seen[row_id] != value:
                raise SystemExit("two texts for %s %s" % (key, name))
            continue
        seen[row_id] = value
        # A text that starts with # would be read as a typed value.
        if value is not None and value.startswith("#"):
            value = "#" + value
        # Root 0: HKEY_CLASSES_ROOT (the machine's classes in this package).
        lines.append("\t".join([row_id, "0", key, idt_field(name), idt_field(value), component]))
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def write_remove_file_idt(path, component):
    # Install mode 2: on uninstall only.
    lines = ["FileKey\tComponent_\tFileName\tDirProperty\tInstallMode", "s72\ts72\tL255\ts72\ti2",
             "RemoveFile\tFileKey",
             "\t".join(["AutoStartShortcut", component, AUTO_START_SHORTCUT, "USERSTARTUPFOLDER", "2"])]
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--target", required=True, choices=sorted(UPGRADE_CODES))
    parser.add_argument("--folder", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--registration", required=True)
    parser.add_argument("--idl", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--msi", required=True)
    parser.add_argument("--version", help="the product version (default: tovemo.exe's)")
    parser.add_argument("--wixl", default="wixl")
    parser.add_argument("--msibuild", default="msibuild")
    args = parser.parse_args(argv)

    files = sorted(os.listdir(args.folder))
    for needed in (PROGRAM, COM_SERVER, USER_SETTINGS):
        if needed not in files:
            raise SystemExit("%s is not in %s" % (needed, args.folder))
    version = args.version or product_version(os.path.join(args.folder, PROGRAM))
    win64 = args.target == "x86_64"
    os.makedirs(args.work, exist_ok=True)
    wxs = os.path.join(args.work, "tovemo.wxs")
    # wixl finds sources by paths relative to the folder it runs in.
    work = os.path.abspath(args.work)
    write_wxs(wxs, args.target, version, os.path.relpath(args.folder, work), files, os.path.relpath(args.icon, work))
    registry_idt = os.path.join(args.work, "Registry.idt")
    write_registry_idt(registry_idt, registry(args.registration, args.idl, win64), identifier(COM_SERVER))
    remove_idt = os.path.join(args.work, "RemoveFile.idt")
    write_remove_file_idt(remove_idt, identifier(PROGRAM))

    partial = os.path.abspath(args.msi + ".part")
    if os.path.exists(partial):
        os.remove(partial)
    subprocess.run([args.wixl, "-a", "x64" if win64 else "x86", "-o", partial, "tovemo.wxs"], check=True, cwd=work)
    settings_attributes = NEVER_OVERWRITE | (WIN64 if win64 else 0)
    subprocess.run([
        args.msibuild, partial,
        "-i", registry_idt,
        "-i", remove_idt,
        "-q", "UPDATE `Shortcut` SET `Target` = '[#%s]' WHERE `Shortcut` = 'StartMenuShortcut'" % identifier(PROGRAM),
        "-q", "UPDATE `Component` SET `Attributes` = %d WHERE `Component` = '%s'"
        % (settings_attributes, identifier(USER_SETTINGS)),
        "-q", "UPDATE `InstallExecuteSequence` SET `Sequence` = %d WHERE `Action` = 'RemoveExistingProducts'"
        % REMOVE_EXISTING_PRODUCTS_AFTER,
    ] + [arg for action, sequence in REGISTRY_ACTIONS for arg in (
        "-q", "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % (action, sequence))],
        check=True)
    os.replace(partial, args.msi)
    print(args.msi)


if __name__ == "__main__":
    main(sys.argv[1:])
