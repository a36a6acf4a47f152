#!/usr/bin/env bash
# The installed program, as a lab gets it: `cmake --install` into a scratch
# root (or the contents of the .deb, with --deb FILE), then the program run
# from there with no display, as a user with a fresh home folder.
#   installed_program.sh BUILD_DIR [--deb FILE]
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

if [ "${2:-}" = --deb ]; then
  dpkg-deb -x "$3" "$scratch/root"
else
  cmake --install "$build" --prefix "$scratch/root/usr" >/dev/null
fi
usr="$scratch/root/usr"

# the layout
for f in bin/vellograph share/vellograph/demo/TARNIVEX.INI share/vellograph/demo/XLINE.DAT \
         share/vellograph/demo/POSITION.MDB share/vellograph/guide/index.html \
         share/applications/vellograph.desktop share/icons/hicolor/scalable/apps/vellograph.svg \
         share/man/man1/vellograph.1.gz; do
  [ -e "$usr/$f" ] || fail "$f is not installed"
done
ls "$usr"/bin/vellograph-*-sim >/dev/null 2>&1 || fail "no simulator is installed"
# the simulated vendor libraries, with their calls exported by name
for lib in "dcc20z32 DCC20AX_ReadCount" "pha32 PHA_Output" "mcapi32 MCMoveRelative"; do
  read -r name call <<<"$lib"
  so="$usr/lib/vellograph/libvellograph-sim-$name.so"
  [ -f "$so" ] || fail "lib/vellograph/libvellograph-sim-$name.so is not installed"
  nm -D --defined-only "$so" | grep -q " T $call$" || fail "$so does not export $call"
done
# the program that draws the stage map's pictures, and a demo picture drawn by it
picture="$usr/libexec/vellograph/vellograph-stage-picture"
[ -x "$picture" ] || fail "libexec/vellograph/vellograph-stage-picture is not installed"
env -u DISPLAY "$picture" 84 60 <"$usr/share/vellograph/demo/MOUNTS6.WMF" >"$scratch/picture" ||
  fail "the stage picture program failed on the demo picture"
[ "$(head -1 "$scratch/picture")" = "picture 84 60" ] &&
  [ "$(stat -c %s "$scratch/picture")" = $((14 + 84 * 60 * 4)) ] ||
  fail "the stage picture program gave no picture: $(head -c 200 "$scratch/picture")"
desktop-file-validate "$usr/share/applications/vellograph.desktop" || fail "the desktop entry"
man -l "$usr/share/man/man1/vellograph.1.gz" 2>/dev/null | grep -q "record x-ray intensities" ||
  fail "the manual page does not show"

# a user's first start, with no display
home="$scratch/home"
mkdir -p "$home"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u VELLOGRAPH_HOME -u XDG_DATA_HOME \
      -u XDG_CONFIG_HOME HOME="$home" VELLOGRAPH_LOCK_FILE="$home/vellograph.lock" \
      "$usr/bin/vellograph" "$@"
}
[ "$(run --version)" = "vellograph 5.41" ] || fail "--version"
out="$(run --non-interactive --move X=10 2>"$scratch/err")" ||
  fail "the first start: $(cat "$scratch/err")"
folder="$home/.local/share/vellograph"
grep -q "^vellograph: Prepared the program folder $folder from the demo folder $usr/share/vellograph/demo$" \
  <<<"$out" || fail "the first start did not say where the program folder is: $out"
[ -f "$folder/TARNIVEX.INI" ] && [ -f "$folder/XLINE.DAT" ] || fail "the program folder is incomplete"
grep -q "^vellograph: moved X=10; every motor has arrived$" <<<"$out" || fail "the move: $out"
# the start without a display that needs its windows
if run 2>"$scratch/err"; then fail "a start without a display did not fail"; else code=$?; fi
[ "$code" = 2 ] || fail "a start without a display ended with $code"
grep -q "no display" "$scratch/err" || fail "a start without a display: $(cat "$scratch/err")"
echo "installed program: OK"
