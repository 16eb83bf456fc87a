#!/usr/bin/env bash
# Checks the Debian package as a surveyor's machine gets it: the package is built in a fresh
# minimal Debian 12 root, installed with apt in a second fresh root, then used there: the
# terminal tool converts a record from /tmp, the window starts from / with a record on its
# command line, a setting is changed through the settings dialog, and the user's settings
# file holds it. Screenshots of the window are left beside the roots.
#   scripts/check-fresh-install.sh DOSSIER
# as root, with network access to the Debian mirror (DEBIAN_MIRROR, default deb.debian.org).
# The two roots, DOSSIER/build and DOSSIER/install, are made there by debootstrap; a root that
# is there already is taken as it is (one just made by debootstrap, and nothing else).
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

if [[ $# -ne 1 ]]; then
    echo "Usage : scripts/check-fresh-install.sh DOSSIER" >&2
    exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
    echo "check-fresh-install : à lancer en root (debootstrap et chroot)." >&2
    exit 1
fi
roots=$(realpath -m -- "$1")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
build=$roots/build
install=$roots/install

step() { printf '\n== %s\n' "$*"; }

# The roots' /proc (and the display's /dev/shm) are mounted while the check runs, and only then.
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT
mountIn() { # root, then the mount's type and place in the root
    mount -t "$2" "$2" "$1$3"
    mounted+=("$1$3")
}
# Runs a command in a root with a plain environment, as root in its home.
inRoot() {
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

step "Deux racines Debian 12 minimales : $build, $install"
mkdir -p "$roots"
for root in "$build" "$install"; do
    [[ -e $root ]] || debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log"
done

step "Paquet construit dans la première racine : ./orvane.sh package"
mkdir -p "$build/root/orvane"
git -C "$project" archive HEAD | tar -x -C "$build/root/orvane"
mountIn "$build" proc /proc
inRoot "$build" bash -c 'cd /root/orvane && ./orvane.sh package'
deb=$(ls "$build"/root/orvane/build-package/orvane_*.deb)
dpkg-deb --field "$deb" Package Version Depends Recommends

step "Installé avec apt dans la seconde racine : apt install ./$(basename "$deb")"
cp "$deb" "$install/tmp/"
mountIn "$install" proc /proc
inRoot "$install" bash -c 'apt-get update -qq && cd /tmp && apt-get install -y -qq ./orvane_*.deb >/dev/null'
inRoot "$install" bash -c 'dpkg -L orvane | while read -r f; do if [[ -f $f ]]; then echo "$f"; fi; done'
# Every library of the programs and of the display plugins is there.
if inRoot "$install" bash -c 'ldd /usr/bin/orvane /usr/bin/orvane-cli /usr/lib/*/qt6/plugins/platforms/*.so' |
    grep 'not found'; then
    echo "check-fresh-install : des bibliothèques manquent." >&2
    exit 1
fi

step "orvane-cli convertit un relevé depuis /tmp"
mkdir -p "$install/tmp/chantier"
cp tests/fixtures/gsi/single_run_intermediate.gsi "$install/tmp/chantier/LIGNE1.GSI"
inRoot "$install" bash -c 'cd /tmp/chantier && orvane-cli --version && orvane-cli convertir LIGNE1.GSI >/dev/null &&
    ls LIGNE1.carnet LIGNE1.obs && grep -c "^4 " LIGNE1.obs && ls -l /root/.config/orvane/config.json'

step "La fenêtre démarre depuis / (plateforme offscreen, rien d'autre d'installé)"
inRoot "$install" bash -c 'cd / && orvane --version'
status=0
inRoot "$install" bash -c 'cd / && QT_QPA_PLATFORM=offscreen timeout 5 orvane /tmp/chantier/LIGNE1.GSI' || status=$?
if [[ $status -ne 124 ]]; then
    echo "check-fresh-install : la fenêtre s'est arrêtée (statut $status)." >&2
    exit 1
fi

step "La fenêtre sous xvfb-run, depuis / : la boîte Configuration change un réglage"
inRoot "$install" bash -c 'apt-get install -y -qq xvfb xauth xdotool imagemagick >/dev/null'
mountIn "$install" tmpfs /dev/shm
# What is done on the virtual screen. No window manager: keys go to the window under the
# pointer, and the window sits at (0, 0) with its menu pages' tabs and tool buttons where the
# screenshot fenetre.png shows them.
cat >"$install/tmp/fenetre.sh" <<'DRIVE'
set -euo pipefail
cd /
orvane /tmp/chantier/LIGNE1.GSI >/tmp/orvane.out 2>&1 &
orvane=$!
trap 'kill $orvane 2>/dev/null || true' EXIT
found() { timeout 20 xdotool search --sync --name "$1" | head -1; }
window=$(found '^Orvane$')
sleep 2
import -window root /tmp/fenetre.png
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 1; }
click 187 22 # the "Nivellement" page
click 334 61 # "Configuration"
dialog=$(found 'Choix des paramètres')
xdotool mousemove --window "$dialog" 150 50
sleep 1
import -window root /tmp/configuration.png
# "Gestion des écarts types", the first field: from "Sigma pondéré sur la distance" to the
# next choice, then OK.
xdotool key Down
sleep 1
xdotool key Return
sleep 1
# The "Orvane" page's information window (Ctrl+I) shows the version.
click 270 22
xdotool mousemove --window "$window" 300 300 key ctrl+i
found 'Orvane - Information' >/dev/null
sleep 1
import -window root /tmp/information.png
DRIVE
inRoot "$install" bash -c 'cd / && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash /tmp/fenetre.sh'
cp "$install"/tmp/{fenetre,configuration,information}.png "$install/tmp/orvane.out" "$roots/"
grep '"methodeSigma"' "$install/root/.config/orvane/config.json"
if ! grep -q '"methodeSigma": "nbPortees"' "$install/root/.config/orvane/config.json"; then
    echo "check-fresh-install : le réglage n'a pas changé (voir les captures dans $roots)." >&2
    exit 1
fi
head -1 "$roots/orvane.out"

step "Réussi : le réglage est dans /root/.config/orvane/config.json ; captures dans $roots"
