#!/usr/bin/env bash
# Builds the core, orvane-cli and the core tests for 64-bit Windows with MinGW-w64, then runs
# them under Wine: every core test, and orvane-cli.exe over the fixture records, whose field
# books and observation files must be those of the Linux orvane-cli but for their CR LF line
# breaks and the path in their heading. The Linux build (build/, `make build`) must be there.
#   WINDOWS_BUILD_DIR  build folder (build-windows); uchardet and GoogleTest are built for
#                      Windows once into its deps/ and kept there for the next runs
#   BUILD_DIR          the Linux build whose orvane-cli gives the expected files (build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/${WINDOWS_BUILD_DIR:-build-windows}
linux=$root/${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
started=$SECONDS
# The time of each step, in the log.
step() { echo "== $1 : $((SECONDS - started)) s depuis le début" >>"$log"; }

# The Debian sources of the two libraries built for Windows, pinned by version and checksum.
uchardet_version=0.0.7
uchardet_tarball=uchardet_0.0.7.orig.tar.xz
uchardet_sha256=3fc79408ae1d84b406922fa9319ce005631c95ca0f34b205fad867e8b30e45b1
googletest_version=1.12.1
googletest_tarball=googletest_1.12.1.orig.tar.gz
googletest_sha256=81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2
debian_pool=http://deb.debian.org/debian/pool/main

deps=$build/deps
prefix=$deps/prefix
log=$build/check-windows.log
mkdir -p "$deps/src"
: >"$log"

# Runs a step quietly; its output is shown only when it fails.
quiet() {
    if ! "$@" >>"$log" 2>&1; then
        echo "== Windows : échec de « $* »" >&2
        tail -n 60 "$log" >&2
        exit 1
    fi
}

fetch() { # tarball sha256 url
    local file=$deps/src/$1
    if [[ ! -f $file ]] || ! echo "$2  $file" | sha256sum -c --status; then
        wget -q -O "$file.part" "$3"
        if ! echo "$2  $file.part" | sha256sum -c --status; then
            echo "== Windows : la somme de contrôle de $1 ne correspond pas" >&2
            exit 1
        fi
        mv "$file.part" "$file"
    fi
}

cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DORVANE_WINDOWS_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")

stamp=$prefix/.versions
wanted="uchardet $uchardet_version googletest $googletest_version"
if [[ ! -f $stamp || $(cat "$stamp") != "$wanted" ]]; then
    rm -rf "$prefix"
    fetch "$uchardet_tarball" "$uchardet_sha256" "$debian_pool/u/uchardet/$uchardet_tarball"
    fetch "$googletest_tarball" "$googletest_sha256" "$debian_pool/g/googletest/$googletest_tarball"
    rm -rf "$deps/uchardet" "$deps/googletest"
    mkdir -p "$deps/uchardet" "$deps/googletest"
    tar -xf "$deps/src/$uchardet_tarball" -C "$deps/uchardet" --strip-components=1
    tar -xf "$deps/src/$googletest_tarball" -C "$deps/googletest" --strip-components=1
    quiet cmake -S "$deps/uchardet" -B "$deps/uchardet/build" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_BINARY=OFF -DBUILD_STATIC=ON
    quiet cmake --build "$deps/uchardet/build" -j "$jobs" --target install
    quiet cmake -S "$deps/googletest" -B "$deps/googletest/build" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF \
        -Dgtest_disable_pthreads=OFF
    quiet cmake --build "$deps/googletest/build" -j "$jobs" --target install
    # nlohmann-json, and {fmt} used header-only: the Debian headers, which hold no system code.
    mkdir -p "$prefix/include"
    cp -r /usr/include/nlohmann /usr/include/fmt "$prefix/include/"
    echo "$wanted" >"$stamp"
fi

quiet cmake -S . -B "$build/orvane" "${cross[@]}" -DORVANE_CORE_ONLY=ON -DORVANE_CLI_PROFILE=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS_RELEASE="-O1"
step "bibliothèques pour Windows prêtes"
quiet cmake --build "$build/orvane" -j "$jobs" --target core_tests orvane-cli
step "construction pour Windows finie"

# Wine in a prefix of its own, without a display, dialogs or messages of its own.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
wine=$(command -v wine64 || command -v wine)
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    quiet "$wine" wineboot --init
fi

# The core tests in shards run side by side, as many as there are processors, each logged apart.
shards=$((jobs * 2))
rm -f "$build"/tests-*.log
seq 0 $((shards - 1)) | xargs -P "$jobs" -I{} sh -c \
    'cd "$1/orvane/tests" && GTEST_TOTAL_SHARDS=$2 GTEST_SHARD_INDEX=$3 "$4" ./core_tests.exe --gtest_brief=1 \
        >"$1/tests-$3.log" 2>&1; echo "exit $?" >>"$1/tests-$3.log"' sh "$build" "$shards" {} "$wine"
passed=0 failed=0
for s in $(seq 0 $((shards - 1))); do
    shard=$build/tests-$s.log
    tr -d '\r' <"$shard" >>"$log"
    n=$(tr -d '\r' <"$shard" | sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p')
    if [[ -z $n ]] || ! grep -q '^exit 0$' "$shard"; then
        failed=$((failed + 1))
        tr -d '\r' <"$shard" | grep -E '^\[  FAILED  \]|Failure|exception' >&2 || tail -n 20 "$shard" >&2
    else
        passed=$((passed + n))
    fi
done
if ((failed > 0)); then
    echo "== Windows : des tests du cœur échouent sous Wine (journal : $log)" >&2
    exit 1
fi

step "tests du cœur sous Wine finis"

# orvane-cli on Linux and on Windows over the same records, each in a folder of its own whose
# name has accents and a blank; the Windows one is named with a drive letter and backslashes.
work=$build/compare
rm -rf "$work"
mkdir -p "$work/linux/Relevés été" "$work/windows/Relevés été"
records=("$root"/tests/fixtures/gsi/*.gsi "$root"/tests/fixtures/gsi/*.GSI "$root"/tests/fixtures/dat/*.dat)
for r in "${records[@]}"; do
    [[ -f $r ]] || continue
    cp "$r" "$work/linux/Relevés été/"
    cp "$r" "$work/windows/Relevés été/"
done
# A written file as it reads on either system: its date lines out, its folder named <dossier>
# with "/" after it, whether written as on Linux or with a drive and backslashes.
linux_folder="$work/linux/Relevés été"
windows_folder="Z:$(echo "$work/windows/Relevés été" | tr / '\\')"
literal() { printf '%s' "$1" | sed 's/[][\\.*^$|/]/\\&/g'; }
comparable() {
    tr -d '\r' <"$1" | grep -v '^### fichier créé le \|^\*\*\* fichier créé le ' |
        sed "s|$(literal "$linux_folder")|<dossier>|g; s|$(literal "$windows_folder")\\\\|<dossier>/|g"
}
compared=0 differing=0
for r in "${records[@]}"; do
    [[ -f $r ]] || continue
    name=$(basename "$r")
    linux_status=0 windows_status=0
    "$linux/orvane-cli" convertir --vers obs "$work/linux/Relevés été/$name" >/dev/null 2>&1 || linux_status=$?
    winpath="Z:$(echo "$work/windows/Relevés été/$name" | tr / '\\')"
    "$wine" "$build/orvane/orvane-cli.exe" convertir --vers obs "$winpath" >/dev/null 2>&1 || windows_status=$?
    if [[ $linux_status != "$windows_status" ]]; then
        echo "== Windows : orvane-cli sort avec $windows_status au lieu de $linux_status pour $name" >&2
        differing=$((differing + 1))
    fi
done
for expected in "$work/linux/Relevés été"/*.carnet "$work/linux/Relevés été"/*.obs; do
    [[ -f $expected ]] || continue
    got="$work/windows/Relevés été/$(basename "$expected")"
    compared=$((compared + 1))
    if [[ ! -f $got ]]; then
        echo "== Windows : $(basename "$expected") n'a pas été écrit" >&2
        differing=$((differing + 1))
        continue
    fi
    # Every line of the Windows file ends in CR LF; without them, with its folder named as on
    # Linux and without its date, it is the Linux file.
    if LC_ALL=C grep -q -v $'\r$' "$got"; then
        echo "== Windows : $(basename "$expected") a des lignes qui ne finissent pas par CR LF" >&2
        differing=$((differing + 1))
        continue
    fi
    if ! diff -q <(comparable "$expected") <(comparable "$got") >/dev/null; then
        echo "== Windows : $(basename "$expected") diffère du fichier écrit sous Linux" >&2
        diff <(comparable "$expected") <(comparable "$got") | head -n 10 >&2
        differing=$((differing + 1))
    fi
done
if ((differing > 0 || compared == 0)); then
    echo "== Windows : $differing fichiers diffèrent sur $compared" >&2
    exit 1
fi
echo "== Windows : $passed tests du cœur passent sous Wine, orvane-cli.exe écrit les mêmes $compared fichiers" \
    "(fins de ligne CR LF) ; $((SECONDS - started)) s"
