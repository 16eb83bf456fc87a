#!/usr/bin/env bash
# Makes the pictures of the user guide (Ressources/Images/*.png) again, from the real window
# run on the project's test records, when the window has changed.
#
#     scripts/guide-screenshots.sh [BUILD_DIR]     (default: build/, which must hold orvane)
#
# Builds nothing. Needs Xvfb, xdotool and ImageMagick (apt-get install xvfb xdotool
# imagemagick). The window runs on a screen of its own (a free display), without window
# manager, in a scratch folder with copies of the records, the project's settings and its
# own memory of recent files: nothing of the project or of the user is changed but the
# pictures. The window is driven by clicks (keys sent from outside may not reach it without a
# window manager); the places clicked are those of the window at 0,0 on a 1280x900 screen.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=$build/orvane
images=$root/Ressources/Images
fixtures=$root/tests/fixtures

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "guide-screenshots : $tool manque (apt-get install xvfb xdotool imagemagick)" >&2; exit 1; }
done
[ -x "$program" ] || { echo "guide-screenshots : $program introuvable : construire d'abord" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
orvane=
cleanup() {
    [ -n "$orvane" ] && kill "$orvane" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The scratch folder: the settings as shipped, the resources, copies of the records.
mkdir -p "$work/ConfigFile" "$work/chantier" "$work/config"
cp "$root/ConfigFile/config.json" "$work/ConfigFile/"
ln -s "$root/Ressources" "$work/Ressources"
cp "$fixtures/gsi/single_run_alternating.gsi" "$work/chantier/Ligne1.GSI"
cp "$fixtures/bad_input/feet_readings.gsi" "$work/chantier/Ligne2.GSI"
export XDG_CONFIG_HOME=$work/config
mkdir -p "$images"

# Starts the window on `file`, at 0,0 in 1100x760.
start() {
    (cd "$work" && exec "$program" "chantier/$1" >/dev/null 2>&1) &
    orvane=$!
    window=$(xdotool search --sync --onlyvisible --name '^Orvane$' | head -1)
    xdotool windowmove "$window" 0 0 windowsize "$window" 1100 760
    settle
}
stop() {
    kill "$orvane" 2>/dev/null || true
    wait "$orvane" 2>/dev/null || true
    orvane=
}
settle() { sleep 1.2; }
click() { xdotool mousemove "$1" "$2" click 1; settle; }
# The toolbar menu: the page tabs along the top, the buttons under them.
page() {
    case $1 in
    Fichier) click 30 22 ;; Edition) click 100 22 ;; Nivellement) click 187 22 ;;
    esac
}
button() { click $((40 + 68 * ($1 - 1))) 62; }
# The newest window named `$1`.
windowNamed() { xdotool search --sync --onlyvisible --name "$1" | tail -1; }

# Presses "carnet", the left button of the destination dialog `$1`. (A key sent to a window
# that closes on it may stay down and repeat: only clicks here.)
toFieldBook() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    click $((X + WIDTH / 4)) $((Y + HEIGHT - 18))
}

# Saves the picture of `window` as `name`.png, in 64 colours, undithered (a few tens of KB).
shot() {
    local window=$1 name=$2 geometry
    geometry=$(xdotool getwindowgeometry --shell "$window")
    local X Y WIDTH HEIGHT
    eval "$(echo "$geometry" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/shot.png"
    convert "$work/shot.png" -strip -resize '900x900>' +dither -colors 64 "PNG8:$images/$name.png"
    echo "$images/$name.png"
}

# 1. A record converted into a field book: the destination dialog, then the window.
start Ligne1.GSI
page Nivellement
button 1
dialog=$(windowNamed '^Convertir vers$')
shot "$dialog" convertir-vers
toFieldBook "$dialog"
shot "$window" fenetre-carnet

# 2. The search bar on the field book.
page Edition
button 4
xdotool type --delay 80 "1002"
settle
shot "$window" recherche

# 3. The leveling settings.
page Nivellement
button 5
shot "$(windowNamed 'Choix des paramètres')" configuration
stop

# 4. A record in feet, whose reading gives a remark: the messages panel after its conversion.
start Ligne2.GSI
page Nivellement
button 1
toFieldBook "$(windowNamed '^Convertir vers$')"
# The remark is said in a box first; its OK button, bottom right, lets the panel show.
if box=$(xdotool search --onlyvisible --name '^(Information|Avertissement)$' | tail -1) && [ -n "$box" ]; then
    eval "$(xdotool getwindowgeometry --shell "$box" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    click $((X + WIDTH - 45)) $((Y + HEIGHT - 20))
fi
shot "$window" messages
stop
