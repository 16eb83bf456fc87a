#!/bin/sh
# Orvane from a fresh Debian 12 machine: installs what is missing, builds, then starts the
# application (`run`), runs every test, the sanitizer check and the Windows check (`test`), or
# builds the Debian package build-package/orvane_<version>_<arch>.deb (`package`). Needs only sh and apt: the packages
# (make, the compiler, Qt, ...) are installed by scripts/install-deps.sh, as root or via sudo.
set -eu

cd "$(dirname "$0")"

usage() {
    echo "Usage : ./orvane.sh run | test | package" >&2
    exit 2
}

[ $# -eq 1 ] || usage
case "$1" in
    run | test | package) ;;
    *) usage ;;
esac

# bash runs the install script; a minimal Debian has it, but say so clearly where it is missing.
if ! command -v bash >/dev/null 2>&1; then
    echo "orvane.sh : bash est requis (apt-get install bash)." >&2
    exit 1
fi
bash scripts/install-deps.sh

case "$1" in
    run) exec make run ;;
    # Every test, then the core and its fuzzing harnesses again under the sanitizers, then the
    # core, its tests and orvane-cli built for Windows and run under Wine.
    test) make test && make check-sanitizers && exec make check-windows ;;
    package) exec make package ;;
esac
