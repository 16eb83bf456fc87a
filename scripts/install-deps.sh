#!/usr/bin/env bash
# Installs the Debian packages Orvane needs to build, test and run, when some are missing.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    build-essential cmake make pkg-config file
    qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
    qt6-charts-dev libqt6opengl6-dev
    libuchardet-dev nlohmann-json3-dev libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev llvm
    fonts-dejavu-core
    g++-mingw-w64-x86-64-posix wine wine64 wget xz-utils
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installation des paquets manquants : ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "Droits administrateur requis pour installer : ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
