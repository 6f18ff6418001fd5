#!/usr/bin/env python3
"""Checks the winget and Scoop manifests that make_manifests.py writes for a release, against
the fields and formats their schemas require (winget's manifest schemas 1.6.0: version,
defaultLocale, installer; Scoop's app manifest schema) and against the release itself: its
version, the SHA-256 and name of each download, the files inside the zip, and the installer's
uninstall key. Then it plays Scoop's install, update and uninstall of the manifest's scripts on
folders, with the game's way of saving its scores (a new file renamed over the old one), and
expects the scores to come through.

With --faults it instead plants each fault of its table in a copy of the manifests and fails
unless every one is caught.
Usage: check_manifests.py [--faults] MANIFEST_DIR VERSION SETUP_EXE ZIP NSIS_SCRIPT
"""
import copy
import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import zipfile

import yaml

IDENTIFIER = "Quadrune.Quadrune"
WINGET_FILES = {
    "version": f"{IDENTIFIER}.yaml",
    "defaultLocale": f"{IDENTIFIER}.locale.en-US.yaml",
    "installer": f"{IDENTIFIER}.installer.yaml",
}
SCORE_FILE = "hiscores.dat"

# ---- winget's formats and fields, schema 1.6.0 ----
IDENTIFIER_FORMAT = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION_FORMAT = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE_FORMAT = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
NUMBER = r"(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
MANIFEST_VERSION_FORMAT = rf"^{NUMBER}(\.{NUMBER}){{2}}$"
URL_FORMAT = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"
SHA256_FORMAT = r"^[A-Fa-f0-9]{64}$"
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"}
NESTED_TYPES = INSTALLER_TYPES - {"zip", "pwa"}
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
SCOPES = {"user", "machine"}
SWITCHES = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade", "Custom"}
UPGRADE_BEHAVIORS = {"install", "uninstallPrevious", "deny"}

# Each manifest's required fields and the ones it may have besides.
WINGET_REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName", "License",
                      "ShortDescription", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
}
WINGET_OPTIONAL = {
    "version": set(),
    "defaultLocale": {"PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageUrl", "LicenseUrl",
                      "Copyright", "CopyrightUrl", "Description", "Moniker", "Tags", "Agreements", "ReleaseNotes",
                      "ReleaseNotesUrl", "PurchaseUrl", "InstallationNotes", "Documentations", "Icons"},
    "installer": {"Channel", "InstallerLocale", "Platform", "MinimumOSVersion", "InstallerType", "NestedInstallerType",
                  "NestedInstallerFiles", "Scope", "InstallModes", "InstallerSwitches", "UpgradeBehavior",
                  "ProductCode", "AppsAndFeaturesEntries", "ReleaseDate", "Commands", "Dependencies"},
}
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
INSTALLER_OPTIONAL = WINGET_OPTIONAL["installer"] - {"Channel"}
LOCALE_LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512), "ShortDescription": (3, 256)}

# ---- Scoop's, its app manifest schema ----
SCOOP_FIELDS = {"##", "_comment", "architecture", "autoupdate", "bin", "persist", "checkver", "cookie", "depends",
                "description", "env_add_path", "env_set", "extract_dir", "extract_to", "hash", "homepage",
                "innosetup", "installer", "license", "msi", "notes", "post_install", "pre_install", "psmodule",
                "shortcuts", "suggest", "uninstaller", "url", "version"}
SCOOP_VERSION_FORMAT = r"^[\w\-.+_]+$"
SCOOP_HASH_FORMAT = (r"^([a-fA-F0-9]{64}|(sha1|sha256|sha512|md5):([a-fA-F0-9]{32}|[a-fA-F0-9]{40}|[a-fA-F0-9]{64}"
                     r"|[a-fA-F0-9]{128}))$")
CHECKVER_FIELDS = {"github", "re", "regex", "url", "jp", "jsonpath", "xpath", "reverse", "replace", "useragent"}
AUTOUPDATE_FIELDS = {"architecture", "extract_dir", "hash", "note", "url"}
HASH_EXTRACTION_FIELDS = {"find", "regex", "jp", "jsonpath", "xpath", "mode", "type", "url"}


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


class Release:
    def __init__(self, version, setup, zip_path, nsis_script):
        self.version = version
        self.setup = setup
        self.zip = zip_path
        self.setup_sha = sha256(setup)
        self.zip_sha = sha256(zip_path)
        with zipfile.ZipFile(zip_path) as archive:
            self.zip_names = set(archive.namelist())
        with open(nsis_script, encoding="utf-8") as file:
            key = re.search(r'^!define UNINSTALL_KEY "([^"]+)"', file.read(), re.M)
        self.product_code = key.group(1).rsplit("\\", 1)[-1] if key else None

    def url_ends(self, url, path):
        return isinstance(url, str) and url.endswith(f"/v{self.version}/{os.path.basename(path)}")


def matches(pattern, value):
    return isinstance(value, str) and re.fullmatch(pattern, value) is not None


# ---- winget ----

def check_fields(where, manifest, required, optional, problems):
    if not isinstance(manifest, dict):
        problems.append(f"{where}: not a mapping")
        return False
    for field in required:
        if field not in manifest or manifest[field] in (None, ""):
            problems.append(f"{where}: the required field {field} is missing")
    for field in manifest:
        if field not in required and field not in optional:
            problems.append(f"{where}: unknown field {field}")
    return True


def check_winget_installer_entry(where, entry, inherited_type, release, problems):
    if not check_fields(where, entry, INSTALLER_REQUIRED, INSTALLER_OPTIONAL, problems):
        return
    if entry.get("Architecture") not in ARCHITECTURES:
        problems.append(f"{where}: Architecture {entry.get('Architecture')!r} is none of {sorted(ARCHITECTURES)}")
    if "InstallerUrl" in entry and not matches(URL_FORMAT, entry["InstallerUrl"]):
        problems.append(f"{where}: InstallerUrl {entry['InstallerUrl']!r} is not an http(s) address")
    if "InstallerSha256" in entry and not matches(SHA256_FORMAT, entry["InstallerSha256"]):
        problems.append(f"{where}: InstallerSha256 is not 64 hexadecimal digits")
    kind = entry.get("InstallerType", inherited_type)
    if kind not in INSTALLER_TYPES:
        problems.append(f"{where}: InstallerType {kind!r} is none of the known types")
    if "Scope" in entry and entry["Scope"] not in SCOPES:
        problems.append(f"{where}: Scope {entry['Scope']!r} is neither user nor machine")
    if "NestedInstallerType" in entry and entry["NestedInstallerType"] not in NESTED_TYPES:
        problems.append(f"{where}: NestedInstallerType {entry['NestedInstallerType']!r} is not a nested type")
    for switch, value in (entry.get("InstallerSwitches") or {}).items():
        if switch not in SWITCHES or not isinstance(value, str) or not 1 <= len(value) <= 512:
            problems.append(f"{where}: installer switch {switch}: {value!r}")
    if "UpgradeBehavior" in entry and entry["UpgradeBehavior"] not in UPGRADE_BEHAVIORS:
        problems.append(f"{where}: UpgradeBehavior {entry['UpgradeBehavior']!r}")
    url = entry.get("InstallerUrl")
    digest = str(entry.get("InstallerSha256", "")).lower()

    # ---- against the release ----
    if kind == "nullsoft":
        if entry.get("Scope") != "user":
            problems.append(f"{where}: the setup installs for the current user, so Scope must be user, "
                            f"not {entry.get('Scope')!r}")
        if not release.url_ends(url, release.setup):
            problems.append(f"{where}: InstallerUrl {url!r} is not the setup of v{release.version}")
        if digest != release.setup_sha:
            problems.append(f"{where}: InstallerSha256 is not the setup's SHA-256 {release.setup_sha}")
        if "/S" not in str((entry.get("InstallerSwitches") or {}).get("Silent", "/S")).split():
            problems.append(f"{where}: the Silent switch lacks /S")
        if entry.get("ProductCode") != release.product_code:
            problems.append(f"{where}: ProductCode {entry.get('ProductCode')!r} is not the uninstall key "
                            f"{release.product_code!r}")
        for arp in entry.get("AppsAndFeaturesEntries") or []:
            if arp.get("DisplayVersion") != release.version:
                problems.append(f"{where}: AppsAndFeaturesEntries DisplayVersion {arp.get('DisplayVersion')!r}")
            if arp.get("ProductCode") != release.product_code:
                problems.append(f"{where}: AppsAndFeaturesEntries ProductCode {arp.get('ProductCode')!r}")
    elif kind == "zip":
        if entry.get("NestedInstallerType") != "portable":
            problems.append(f"{where}: the zip's nested installer must be portable")
        files = entry.get("NestedInstallerFiles") or []
        if not files:
            problems.append(f"{where}: a zip needs its NestedInstallerFiles")
        for nested in files:
            path = nested.get("RelativeFilePath") if isinstance(nested, dict) else None
            if path not in release.zip_names:
                problems.append(f"{where}: NestedInstallerFiles names {path!r}, which is not in the zip")
        if not release.url_ends(url, release.zip):
            problems.append(f"{where}: InstallerUrl {url!r} is not the zip of v{release.version}")
        if digest != release.zip_sha:
            problems.append(f"{where}: InstallerSha256 is not the zip's SHA-256 {release.zip_sha}")
    else:
        problems.append(f"{where}: an installer of type {kind!r}, which the release does not ship")
    return kind


def check_winget(manifests, release, problems):
    for kind, manifest in manifests.items():
        where = WINGET_FILES[kind]
        if not check_fields(where, manifest, WINGET_REQUIRED[kind], WINGET_OPTIONAL[kind], problems):
            continue
        if manifest.get("ManifestType") != kind:
            problems.append(f"{where}: ManifestType {manifest.get('ManifestType')!r}, not {kind}")
        if not matches(MANIFEST_VERSION_FORMAT, manifest.get("ManifestVersion")):
            problems.append(f"{where}: ManifestVersion {manifest.get('ManifestVersion')!r} is not major.minor.patch")
        if not matches(IDENTIFIER_FORMAT, manifest.get("PackageIdentifier")):
            problems.append(f"{where}: PackageIdentifier {manifest.get('PackageIdentifier')!r} is malformed")
        if manifest.get("PackageIdentifier") != IDENTIFIER:
            problems.append(f"{where}: PackageIdentifier is not {IDENTIFIER}")
        version = manifest.get("PackageVersion")
        if not matches(VERSION_FORMAT, str(version)) or not isinstance(version, str):
            problems.append(f"{where}: PackageVersion {version!r} is not a version text")
        if version != release.version:
            problems.append(f"{where}: PackageVersion {version!r} differs from the release's {release.version}")
        for field, value in manifest.items():
            if field.endswith("Url") and not matches(URL_FORMAT, value):
                problems.append(f"{where}: {field} {value!r} is not an http(s) address")
    versions = {m.get("ManifestVersion") for m in manifests.values() if isinstance(m, dict)}
    if len(versions) > 1:
        problems.append(f"the winget manifests mix manifest versions {sorted(map(str, versions))}")

    version_manifest = manifests.get("version") or {}
    locale = manifests.get("defaultLocale") or {}
    if isinstance(locale, dict) and isinstance(version_manifest, dict):
        if not matches(LOCALE_FORMAT, locale.get("PackageLocale")):
            problems.append(f"{WINGET_FILES['defaultLocale']}: PackageLocale is not a locale")
        if version_manifest.get("DefaultLocale") != locale.get("PackageLocale"):
            problems.append("DefaultLocale of the version manifest is not the locale manifest's PackageLocale")
        for field, (shortest, longest) in LOCALE_LENGTHS.items():
            value = locale.get(field)
            if isinstance(value, str) and not shortest <= len(value) <= longest:
                problems.append(f"{WINGET_FILES['defaultLocale']}: {field} is not {shortest} to {longest} long")

    installer = manifests.get("installer")
    if isinstance(installer, dict):
        entries = installer.get("Installers")
        if not isinstance(entries, list) or not entries:
            problems.append(f"{WINGET_FILES['installer']}: Installers is not a list of at least one")
            return
        kinds = []
        for index, entry in enumerate(entries):
            kinds.append(check_winget_installer_entry(f"{WINGET_FILES['installer']} Installers[{index}]", entry,
                                                      installer.get("InstallerType"), release, problems))
        for wanted in ("nullsoft", "zip"):
            if kinds.count(wanted) != 1:
                problems.append(f"{WINGET_FILES['installer']}: {kinds.count(wanted)} installers of type {wanted}, not 1")


# ---- Scoop ----

def is_strings(value):
    return isinstance(value, str) or (isinstance(value, list) and value and all(isinstance(v, str) for v in value))


def check_scoop(manifest, release, problems):
    where = "quadrune.json"
    if not isinstance(manifest, dict):
        problems.append(f"{where}: not an object")
        return
    for field in manifest:
        if field not in SCOOP_FIELDS:
            problems.append(f"{where}: unknown field {field}")
    for field in ("version", "description", "homepage", "license", "url", "hash"):
        if field not in manifest:
            problems.append(f"{where}: the field {field} is missing")
    version = manifest.get("version")
    if not matches(SCOOP_VERSION_FORMAT, version):
        problems.append(f"{where}: version {version!r} is malformed")
    if version != release.version:
        problems.append(f"{where}: version {version!r} differs from the release's {release.version}")
    url = manifest.get("url")
    if not isinstance(url, str) or not matches(URL_FORMAT, url) or "$" in url:
        problems.append(f"{where}: url {url!r} is not an address")
    elif not release.url_ends(url, release.zip):
        problems.append(f"{where}: url {url!r} is not the zip of v{release.version}")
    digest = manifest.get("hash")
    if not matches(SCOOP_HASH_FORMAT, digest):
        problems.append(f"{where}: hash {digest!r} is malformed")
    elif digest.lower().removeprefix("sha256:") != release.zip_sha:
        problems.append(f"{where}: hash is not the zip's SHA-256 {release.zip_sha}")
    license_value = manifest.get("license")
    if not (isinstance(license_value, str) or (isinstance(license_value, dict) and "identifier" in license_value)):
        problems.append(f"{where}: license {license_value!r}")
    if "homepage" in manifest and not matches(URL_FORMAT, manifest["homepage"]):
        problems.append(f"{where}: homepage is not an address")

    # The files as Scoop puts them in the app's folder.
    extract_dir = manifest.get("extract_dir")
    prefix = ""
    if extract_dir is not None:
        prefix = str(extract_dir).rstrip("/") + "/"
        if not any(name.startswith(prefix) for name in release.zip_names):
            problems.append(f"{where}: extract_dir {extract_dir!r} is no folder of the zip")
    shortcuts = manifest.get("shortcuts")
    if not isinstance(shortcuts, list) or not shortcuts:
        problems.append(f"{where}: no Start-menu shortcut")
    else:
        for shortcut in shortcuts:
            if not (isinstance(shortcut, list) and 2 <= len(shortcut) <= 4 and all(isinstance(s, str) for s in shortcut)):
                problems.append(f"{where}: shortcut {shortcut!r} is not 2 to 4 texts")
            elif prefix + shortcut[0] not in release.zip_names:
                problems.append(f"{where}: the shortcut starts {shortcut[0]!r}, which is not in the zip")
    for field in ("pre_install", "post_install"):
        if field in manifest and not is_strings(manifest[field]):
            problems.append(f"{where}: {field} is not text or a list of texts")
    uninstaller = manifest.get("uninstaller")
    if uninstaller is not None and (not isinstance(uninstaller, dict) or
                                    ("file" in uninstaller) == ("script" in uninstaller)):
        problems.append(f"{where}: uninstaller needs exactly one of file and script")
    persisted = manifest.get("persist")
    if persisted is not None and SCORE_FILE in json.dumps(persisted):
        problems.append(f"{where}: persist hard-links {SCORE_FILE}, and the game's rename of its scores breaks "
                        "that link")

    checkver = manifest.get("checkver")
    if isinstance(checkver, dict):
        for field in checkver:
            if field not in CHECKVER_FIELDS:
                problems.append(f"{where}: unknown checkver field {field}")
    elif not isinstance(checkver, str):
        problems.append(f"{where}: no checkver")
    autoupdate = manifest.get("autoupdate")
    if not isinstance(autoupdate, dict):
        problems.append(f"{where}: no autoupdate")
    else:
        for field in autoupdate:
            if field not in AUTOUPDATE_FIELDS:
                problems.append(f"{where}: unknown autoupdate field {field}")
        if isinstance(url, str) and str(autoupdate.get("url", "")).replace("$version", release.version) != url:
            problems.append(f"{where}: autoupdate's url for this version is not url")
        hash_source = autoupdate.get("hash")
        if not isinstance(hash_source, dict) or any(f not in HASH_EXTRACTION_FIELDS for f in hash_source):
            problems.append(f"{where}: autoupdate's hash is not a hash extraction")
        elif not str(hash_source.get("url", "")).endswith("/SHA256SUMS"):
            problems.append(f"{where}: autoupdate takes its hash from {hash_source.get('url')!r}, not the "
                            "release's SHA256SUMS")
    play_scoop_round_trip(manifest, release, problems)


# ---- Scoop's scripts, played on folders ----

class UnsupportedScript(Exception):
    pass


def scripts_of(value):
    if value is None:
        return []
    return [value] if isinstance(value, str) else list(value)


def run_statement(statement, variables):
    """The few PowerShell statements the manifest's scripts are made of."""
    def path(text):
        for name, value in variables.items():
            text = text.replace(f"${name}", value)
        return text.replace("\\", "/")

    statement = statement.strip()
    if not statement:
        return
    guarded = re.fullmatch(r'if \(Test-Path "([^"]+)"\) \{(.*)\}', statement)
    if guarded:
        if os.path.exists(path(guarded.group(1))):
            for inner in guarded.group(2).split(";"):
                run_statement(inner, variables)
        return
    moved = re.fullmatch(r'Move-Item "([^"]+)" "([^"]+)" -Force', statement)
    if moved:
        os.replace(path(moved.group(1)), path(moved.group(2)))
        return
    made = re.fullmatch(r'New-Item "([^"]+)" -ItemType Directory -Force \| Out-Null', statement)
    if made:
        os.makedirs(path(made.group(1)), exist_ok=True)
        return
    raise UnsupportedScript(statement)


def run_scripts(lines, app_dir, persist_dir):
    for line in lines:
        run_statement(line, {"persist_dir": persist_dir, "dir": app_dir})


def play_scoop_round_trip(manifest, release, problems):
    """Install, play, update, play, uninstall and install again, as Scoop runs the scripts: the
    old version's uninstaller before an update, the new one's pre_install after extracting it."""
    pre_install = scripts_of(manifest.get("pre_install"))
    uninstaller = manifest.get("uninstaller")
    uninstall = scripts_of(uninstaller.get("script")) if isinstance(uninstaller, dict) else []
    root = tempfile.mkdtemp(prefix="scoop-round-trip-")
    persist = os.path.join(root, "persist", "quadrune")
    os.makedirs(persist)

    def install(version):
        app_dir = os.path.join(root, "apps", "quadrune", version)
        os.makedirs(app_dir)
        with zipfile.ZipFile(release.zip) as archive:
            archive.extractall(app_dir)
        run_scripts(pre_install, app_dir, persist)
        return app_dir

    def save_scores(app_dir, text):
        # As the game does: the whole new file, renamed over the old one.
        temporary = os.path.join(app_dir, SCORE_FILE + ".new")
        with open(temporary, "w") as file:
            file.write(text)
        os.replace(temporary, os.path.join(app_dir, SCORE_FILE))

    def scores(app_dir):
        try:
            with open(os.path.join(app_dir, SCORE_FILE)) as file:
                return file.read()
        except FileNotFoundError:
            return None

    try:
        first = install(release.version)
        save_scores(first, "first version's scores\n")
        run_scripts(uninstall, first, persist)
        second = install(release.version + ".1")
        if scores(second) != "first version's scores\n":
            problems.append(f"quadrune.json: after an update the game finds {scores(second)!r} in place of its scores")
        save_scores(second, "second version's scores\n")
        run_scripts(uninstall, second, persist)
        shutil.rmtree(os.path.join(root, "apps"))
        again = install(release.version + ".2")
        if scores(again) != "second version's scores\n":
            problems.append(f"quadrune.json: installed again, the game finds {scores(again)!r} in place of its scores")
    except UnsupportedScript as statement:
        problems.append(f"quadrune.json: a script statement this check cannot play: {statement}")
    except OSError as error:
        problems.append(f"quadrune.json: a script failed: {error}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# ---- loading, the faults, main ----

def load(folder):
    winget = {}
    for kind, name in WINGET_FILES.items():
        with open(os.path.join(folder, "winget", name), encoding="utf-8") as file:
            winget[kind] = yaml.safe_load(file)
    with open(os.path.join(folder, "scoop", "quadrune.json"), encoding="utf-8") as file:
        scoop = json.load(file)
    return winget, scoop


def check(winget, scoop, release):
    problems = []
    check_winget(winget, release, problems)
    check_scoop(scoop, release, problems)
    return problems


def setup_entry(winget):
    return next(e for e in winget["installer"]["Installers"] if e.get("InstallerType") == "nullsoft")


def zip_entry(winget):
    return next(e for e in winget["installer"]["Installers"] if e.get("InstallerType") == "zip")


# Each fault: what it is, and how it changes (winget, scoop).
FAULTS = [
    ("the setup's hash of another file", lambda w, s: setup_entry(w).update(InstallerSha256="0" * 64)),
    ("the zip's hash of another file", lambda w, s: zip_entry(w).update(InstallerSha256="AB" * 32)),
    ("Scoop's hash of another file", lambda w, s: s.update(hash="1" * 64)),
    ("a hash one digit short", lambda w, s: setup_entry(w).update(InstallerSha256=setup_entry(w)["InstallerSha256"][1:])),
    ("no Publisher", lambda w, s: w["defaultLocale"].pop("Publisher")),
    ("no InstallerUrl", lambda w, s: setup_entry(w).pop("InstallerUrl")),
    ("no DefaultLocale", lambda w, s: w["version"].pop("DefaultLocale")),
    ("no Installers", lambda w, s: w["installer"].pop("Installers")),
    ("no Scoop version", lambda w, s: s.pop("version")),
    ("machine scope for the per-user setup", lambda w, s: setup_entry(w).update(Scope="machine")),
    ("a scope of no kind", lambda w, s: setup_entry(w).update(Scope="everyone")),
    ("winget's version not the release's", lambda w, s: w["installer"].update(PackageVersion="9.9.9")),
    ("the locale's version not the release's", lambda w, s: w["defaultLocale"].update(PackageVersion="1.0.1")),
    ("Scoop's version not the release's", lambda w, s: s.update(version="0.9.0")),
    ("a manifest version of two numbers", lambda w, s: w["version"].update(ManifestVersion="1.6")),
    ("an unknown installer type", lambda w, s: zip_entry(w).update(InstallerType="tarball")),
    ("a nested file not in the zip", lambda w, s: zip_entry(w)["NestedInstallerFiles"][0].update(RelativeFilePath="game.exe")),
    ("a ProductCode that is not the uninstall key", lambda w, s: setup_entry(w).update(ProductCode="{Quadrune}")),
    ("the setup's address of another version", lambda w, s: setup_entry(w).update(
        InstallerUrl=setup_entry(w)["InstallerUrl"].replace("/v", "/v0"))),
    ("a misspelt winget field", lambda w, s: w["defaultLocale"].update(ShortDescrption="x")),
    ("a misspelt Scoop field", lambda w, s: s.update({"extract-dir": "quadrune"})),
    ("an extract_dir the zip lacks", lambda w, s: s.update(extract_dir="quadrune")),
    ("Scoop persisting the scores by a hard link", lambda w, s: s.update(persist=["hiscores.dat"])),
    ("no pre_install to bring the scores back", lambda w, s: s.pop("pre_install")),
    ("no uninstaller to keep the scores", lambda w, s: s.pop("uninstaller")),
    ("an uninstaller with neither file nor script", lambda w, s: s.update(uninstaller={})),
    ("a shortcut to a file the zip lacks", lambda w, s: s.update(shortcuts=[["game.exe", "Quadrune"]])),
    ("autoupdate's hash not from SHA256SUMS", lambda w, s: s["autoupdate"].update(hash={"url": "$url.sha256"})),
]


def main():
    arguments = sys.argv[1:]
    faults = arguments[:1] == ["--faults"]
    if faults:
        arguments = arguments[1:]
    if len(arguments) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    folder, version, setup, zip_path, nsis_script = arguments
    release = Release(version, setup, zip_path, nsis_script)
    winget, scoop = load(folder)
    if not faults:
        problems = check(winget, scoop, release)
        for problem in problems:
            print(f"WRONG: {problem}")
        if not problems:
            print(f"ok: the winget and Scoop manifests of {version} pass")
        return 1 if problems else 0

    missed = 0
    if check(winget, scoop, release):
        print("WRONG: the manifests as made are already faulty; no fault can be told apart")
        return 1
    for name, plant in FAULTS:
        planted_winget, planted_scoop = copy.deepcopy(winget), copy.deepcopy(scoop)
        plant(planted_winget, planted_scoop)
        problems = check(planted_winget, planted_scoop, release)
        if problems:
            print(f"ok: {name}: {problems[0]}")
        else:
            print(f"WRONG: {name}: not caught")
            missed += 1
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
