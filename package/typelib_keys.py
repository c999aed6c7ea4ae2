"""The registry rows of ui.dll's type library, read from its IDL: what the
system's type-library registration writes for a library held in a DLL
(the library's key with its folder, and one Interface key for every
interface the automation marshaller serves), so that the package writes
them without running anything.
"""

import re

# The automation marshallers: interfaces with a vtable (dual or
# oleautomation) and pure dispatch interfaces.
PS_OA_INTERFACE = "{00020424-0000-0000-C000-000000000046}"
PS_DISPATCH = "{00020420-0000-0000-C000-000000000046}"

_BLOCK = re.compile(r"\[([^\[\]]*)\]\s*(library|dispinterface|interface)\s+(\w+)\s*[:{]", re.S)


def _strip_comments(text):
    return re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)


def _attribute(attributes, name):
    match = re.search(r"\b%s\s*\(\s*([^)]*?)\s*\)" % name, attributes)
    return match.group(1) if match else None


def _flag(attributes, name):
    return re.search(r"(^|[,\s])%s\s*(,|$)" % name, attributes.strip()) is not None


def _guid(text):
    return "{" + text.strip().strip('"').upper() + "}"


def typelib_rows(idl_text, library_path, library_folder, win64):
    """(key, name, value) rows under HKEY_CLASSES_ROOT; library_path and
    library_folder are the installed DLL and its folder (formatted texts of
    the package)."""
    library = None
    interfaces = []
    for attributes, kind, name in _BLOCK.findall(_strip_comments(idl_text)):
        uuid = _attribute(attributes, "uuid")
        if not uuid:
            continue
        if kind == "library":
            library = {"guid": _guid(uuid), "version": _attribute(attributes, "version") or "0.0",
                       "lcid": _attribute(attributes, "lcid") or "0",
                       "help": (_attribute(attributes, "helpstring") or "").strip('"')}
        elif kind == "dispinterface":
            interfaces.append((_guid(uuid), name, PS_DISPATCH))
        elif _flag(attributes, "dual") or _flag(attributes, "oleautomation"):
            interfaces.append((_guid(uuid), name, PS_OA_INTERFACE))
    if not library:
        raise ValueError("the IDL holds no library block")

    major, _, minor = library["version"].partition(".")
    version = "%x.%x" % (int(major), int(minor or "0"))
    lcid = "%x" % int(library["lcid"], 0)
    root = "TypeLib\\%s\\%s" % (library["guid"], version)
    rows = [
        (root, None, library["help"]),
        ("%s\\%s\\%s" % (root, lcid, "win64" if win64 else "win32"), None, library_path),
        # The library's flags: widl's libraries have a disk image
        # (LIBFLAG_FHASDISKIMAGE).
        (root + "\\FLAGS", None, "8"),
        (root + "\\HELPDIR", None, library_folder),
    ]
    for guid, name, marshaller in interfaces:
        key = "Interface\\" + guid
        rows += [
            (key, None, name),
            (key + "\\ProxyStubClsid", None, marshaller),
            (key + "\\ProxyStubClsid32", None, marshaller),
            (key + "\\TypeLib", None, library["guid"]),
            (key + "\\TypeLib", "Version", version),
        ]
    return rows
