#!/usr/bin/env python3
"""Writes the package-manager manifests of a Windows release, from its version and the SHA-256
sums of its two downloads, into OUTPUT_DIR:

    winget/Quadrune.Quadrune.yaml                  the version manifest
    winget/Quadrune.Quadrune.locale.en-US.yaml     the default locale: names and descriptions
    winget/Quadrune.Quadrune.installer.yaml        the per-user setup (nullsoft) and the zip
    scoop/quadrune.json                            Scoop's manifest of the zip

Every manifest names the files by their download address, RELEASES_URL/v<version>/<name>.
Usage: make_manifests.py VERSION SETUP_EXE ZIP PROJECT_URL RELEASES_URL OUTPUT_DIR
"""
import hashlib
import json
import os
import sys

import yaml

IDENTIFIER = "Quadrune.Quadrune"
MANIFEST_VERSION = "1.6.0"
PUBLISHER = "The Quadrune developers"
DESCRIPTION = "Falling-block puzzle game played in a notification-area icon"
# The installer's uninstall key under HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall:
# winget finds the installed setup by it.
PRODUCT_CODE = "Quadrune"
SCORE_FILE = "hiscores.dat"

# Scoop keeps a file across updates by hard-linking it from its persist folder, but the game
# replaces its score file by renaming a new one over it, which leaves the link behind. So the
# uninstall that every update and uninstall runs moves the scores into the persist folder, and
# the next install moves them back beside the game, which keeps them in the folder it starts in.
SCOOP_PRE_INSTALL = [
    f'if (Test-Path "$persist_dir\\{SCORE_FILE}") {{ Move-Item "$persist_dir\\{SCORE_FILE}" "$dir\\{SCORE_FILE}" -Force }}',
]
SCOOP_UNINSTALL = [
    f'if (Test-Path "$dir\\{SCORE_FILE}") {{ New-Item "$persist_dir" -ItemType Directory -Force | Out-Null; Move-Item "$dir\\{SCORE_FILE}" "$persist_dir\\{SCORE_FILE}" -Force }}',
]


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def winget_manifests(version, setup, zipfile, project_url, releases_url):
    def url(path):
        return f"{releases_url}/v{version}/{os.path.basename(path)}"

    head = {"PackageIdentifier": IDENTIFIER, "PackageVersion": version}
    tail = {"ManifestVersion": MANIFEST_VERSION}
    version_manifest = {**head, "DefaultLocale": "en-US", "ManifestType": "version", **tail}
    locale = {
        **head,
        "PackageLocale": "en-US",
        "Publisher": PUBLISHER,
        "PublisherUrl": project_url,
        "PackageName": "Quadrune",
        "PackageUrl": project_url,
        "License": "MIT",
        "LicenseUrl": f"{project_url}/blob/v{version}/LICENSE",
        "ShortDescription": DESCRIPTION,
        "Moniker": "quadrune",
        "Tags": ["game", "puzzle", "tray"],
        "ManifestType": "defaultLocale",
        **tail,
    }
    installer = {
        **head,
        "Installers": [
            {
                "Architecture": "x64",
                "InstallerType": "nullsoft",
                "Scope": "user",
                "InstallerUrl": url(setup),
                "InstallerSha256": sha256(setup).upper(),
                # An upgrade runs setup /S over the installed game, which keeps the player's
                # choice of starting at sign-in.
                "InstallerSwitches": {"Silent": "/S", "SilentWithProgress": "/S"},
                "UpgradeBehavior": "install",
                "ProductCode": PRODUCT_CODE,
                "AppsAndFeaturesEntries": [
                    {"DisplayName": "Quadrune", "Publisher": PUBLISHER, "DisplayVersion": version,
                     "ProductCode": PRODUCT_CODE}
                ],
            },
            {
                "Architecture": "x64",
                "InstallerType": "zip",
                "NestedInstallerType": "portable",
                "NestedInstallerFiles": [{"RelativeFilePath": "quadrune.exe", "PortableCommandAlias": "quadrune"}],
                "InstallerUrl": url(zipfile),
                "InstallerSha256": sha256(zipfile).upper(),
            },
        ],
        "ManifestType": "installer",
        **tail,
    }
    return {
        f"{IDENTIFIER}.yaml": version_manifest,
        f"{IDENTIFIER}.locale.en-US.yaml": locale,
        f"{IDENTIFIER}.installer.yaml": installer,
    }


def scoop_manifest(version, zipfile, project_url, releases_url):
    zip_name = os.path.basename(zipfile).replace(version, "$version")
    return {
        "version": version,
        "description": DESCRIPTION,
        "homepage": project_url,
        "license": "MIT",
        "url": f"{releases_url}/v{version}/{os.path.basename(zipfile)}",
        "hash": sha256(zipfile),
        "shortcuts": [["quadrune.exe", "Quadrune"]],
        "pre_install": SCOOP_PRE_INSTALL,
        "uninstaller": {"script": SCOOP_UNINSTALL},
        "checkver": {"github": project_url},
        "autoupdate": {
            "url": f"{releases_url}/v$version/{zip_name}",
            "hash": {"url": "$baseurl/SHA256SUMS"},
        },
    }


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def main():
    if len(sys.argv) != 7:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    version, setup, zipfile, project_url, releases_url, out = sys.argv[1:]
    for name, manifest in winget_manifests(version, setup, zipfile, project_url, releases_url).items():
        text = yaml.safe_dump(manifest, sort_keys=False, allow_unicode=True, width=1000)
        write(os.path.join(out, "winget", name), f"# Made by make_manifests.py\n{text}")
    scoop = scoop_manifest(version, zipfile, project_url, releases_url)
    write(os.path.join(out, "scoop", "quadrune.json"), json.dumps(scoop, indent=4) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
