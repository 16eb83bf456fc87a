#!/usr/bin/env bash
# Builds tools/make_icons.cpp and draws the icons into Ressources/Icons.
# Run from anywhere: ./tools/make_icons.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC "$root/tools/make_icons.cpp" -o "$work/make_icons" $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$root/Ressources/Icons"
QT_QPA_PLATFORM=offscreen "$work/make_icons" "$root/Ressources/Icons"
