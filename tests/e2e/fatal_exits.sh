#!/usr/bin/env bash
# Fatal exits of the game and the developer tools on damaged data: each ends with its own exit code and
# a message a person can see (stderr as well as DEBUG.LOG), never a crash, and the tools write no log
# into the directory they are run from. Under the sanitizer build a read of freed memory on the way out
# turns the expected exit code into the sanitizer's.
set -u
data="$1"
work="$2/fatal_exits"
tools="$3"  # the directory holding kv_levelview, kv_scene and kv_meshview
rm -rf "$work"
mkdir -p "$work"
fail=0
say() { echo "$*"; fail=1; }
# Fresh data of a returning player (a side was played before): the start goes to the menu, not the intro.
fresh() {
  rm -rf "$work/data"; mkdir -p "$work/data"; cp -r "$data"/. "$work/data"/
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/data/korvane.ini"
}
export ASAN_OPTIONS=detect_leaks=0

# A level with gates whose light file is cut short: the level is loaded with its animated obstacles,
# then the light file's fatal error runs the whole exit path.
fresh
truncate -s 404 "$work/data/maps/lev_01/lev_01.lts"
(cd "$work/data" && "$tools/kv_levelview" lev_01 -o "$work/lev.png" > "$work/out.txt" 2> "$work/err.txt")
rc=$?
[ $rc -eq 3 ] || { say "kv_levelview on a cut light file exited with $rc, not 3"; tail -20 "$work/err.txt"; }
grep -qF "Fatal error: Error loading light file" "$work/err.txt" || say "the light file's fatal error is not on stderr"
grep -qF "Removing animated obstacle defs" "$work/data/DEBUG.LOG" || say "the exit path did not run"
[ "$(tail -n 1 "$work/data/DEBUG.LOG")" = "Error loading light file (2)" ] || say "the fatal message is not DEBUG.LOG's last line"

# The game: a fatal error goes to stderr too, with exit code 3.
fresh
rm -f "$work/data/kvpak.lst"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "kv_soft without kvpak.lst exited with $rc, not 3"
grep -qF "Fatal error: Unable to open 'kvpak.lst'" "$work/err.txt" || say "the missing pack list is not reported on stderr"

# The fonts are read from the loose files before the packs are mounted: without one of them (and
# without kvpak.lst) the start ends on the font, before it reaches the pack list.
fresh
rm -f "$work/data/eusml2.fnt" "$work/data/kvpak.lst"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "kv_soft without eusml2.fnt exited with $rc, not 3"
grep -qF "Fatal error: Unable to load font file: 'eusml2.fnt'" "$work/err.txt" || { say "the missing font is not reported first"; cat "$work/err.txt"; }

# Without lang.ini the game ends before anything starts (no network, no window, no sound).
fresh
rm -f "$work/data/lang.ini"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "kv_soft without lang.ini exited with $rc, not 3"
grep -qF "Fatal error: Unable to open INI file: 'lang.ini'" "$work/err.txt" || say "the missing lang.ini is not reported on stderr"
grep -qF "Starting up the net" "$work/data/DEBUG.LOG" && say "without lang.ini the network was started first"

# DEBUG.LOG cannot be created (a directory stands in its place): stderr says so and still gets the error.
fresh
rm -f "$work/data/kvpak.lst" "$work/data/DEBUG.LOG"
mkdir "$work/data/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "kv_soft with an unwritable log exited with $rc, not 3"
grep -qF "Cannot open DEBUG.LOG" "$work/err.txt" || say "an unwritable DEBUG.LOG is not reported on stderr"
grep -qF "Fatal error: Unable to open 'kvpak.lst'" "$work/err.txt" || say "with no log, the fatal error is not on stderr"

# DEBUG.LOG on a full disk (/dev/full refuses every write as a full disk does): it opens, but stderr says
# that its lines are lost, and still gets the error.
if [ -w /dev/full ]; then
  fresh
  rm -f "$work/data/kvpak.lst" "$work/data/DEBUG.LOG"
  ln -s /dev/full "$work/data/DEBUG.LOG"
  KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
  rc=$?
  [ $rc -eq 3 ] || say "kv_soft with a full disk under its log exited with $rc, not 3"
  grep -qF "Cannot write DEBUG.LOG in" "$work/err.txt" || say "a DEBUG.LOG on a full disk is not reported on stderr"
  [ "$(grep -cF "Cannot write DEBUG.LOG" "$work/err.txt")" -eq 1 ] || say "the full disk is not reported exactly once"
  grep -qF "Fatal error: Unable to open 'kvpak.lst'" "$work/err.txt" || say "with a full disk, the fatal error is not on stderr"
fi

# A damaged pack: the message names the pack, not only the first file that could not be found in it.
fresh
size=$(stat -c %s "$work/data/kvdata.big")
truncate -s $((size / 2)) "$work/data/kvdata.big"
KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
rc=$?
[ $rc -eq 3 ] || say "kv_soft with a damaged pack exited with $rc, not 3"
grep -qF "damaged pack: kvdata.big" "$work/err.txt" || { say "the damaged pack is not named on stderr"; cat "$work/err.txt"; }
grep -qF "damaged pack: kvdata.big" "$work/data/DEBUG.LOG" || say "the damaged pack is not named in DEBUG.LOG"
# The pack is named on a line of its own; the log's last line is the error itself.
grep -qx "(damaged pack: kvdata.big)" "$work/data/DEBUG.LOG" || say "the damaged pack is not on a line of its own"
tail -1 "$work/data/DEBUG.LOG" | grep -qF "damaged pack" && say "the damaged pack is appended to the error's own line"

# A damaged pack list (empty, a pack's name flipped, binary, thousands of sections, cut short, a
# directory): the fatal message names the list and the pack beside it that was not mounted, not only the
# first file that could not be found.
for damage in empty flipped binary sections truncated directory; do
  fresh
  case $damage in
    empty) : > "$work/data/kvpak.lst"; expect="kvpak.lst names no pack; not mounted: 'kvdata.big'" ;;
    flipped) sed -i 's/kvdata\.big/kvdbta.big/' "$work/data/kvpak.lst"
             expect="kvpak.lst names a pack that cannot be opened: 'kvdbta.big'; not mounted: 'kvdata.big'" ;;
    binary) printf 'kv\001\033d\n' > "$work/data/kvpak.lst"
            expect="a pack that cannot be opened: 'kv\\x01\\x1bd'; not mounted: 'kvdata.big'" ;;
    sections) for i in $(seq 10000); do echo "[section$i]"; done > "$work/data/kvpak.lst"
              expect="cannot be opened: '[section1]', '[section2]', '[section3]' and 9997 more; not mounted: 'kvdata.big'; no pack is mounted" ;;
    truncated) head -c 9 "$work/data/kvpak.lst" > "$work/lst" && mv "$work/lst" "$work/data/kvpak.lst"
               expect="a pack that cannot be opened: 'kvdata.bi'; not mounted: 'kvdata.big'" ;;
    directory) rm "$work/data/kvpak.lst" && mkdir "$work/data/kvpak.lst"
               expect="kvpak.lst cannot be read (Is a directory); not mounted: 'kvdata.big'; no pack is mounted" ;;
  esac
  KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
  rc=$?
  [ $rc -eq 3 ] || say "kv_soft with a pack list '$damage' exited with $rc, not 3"
  grep -qF "$expect" "$work/err.txt" || { say "pack list '$damage': stderr does not say \"$expect\""; cat "$work/err.txt"; }
  grep -qF "$expect" "$work/data/DEBUG.LOG" || say "pack list '$damage': DEBUG.LOG does not say \"$expect\""
done

# kv_scene refuses numbers that are no numbers (or too large) with a line number, instead of using them.
while IFS= read -r line; do
  printf '%s\nclear\n' "$line" > "$work/scene.txt"
  "$tools/kv_scene" "$work/scene.txt" -o "$work/scene.png" > "$work/out.txt" 2> "$work/err.txt"
  rc=$?
  [ $rc -eq 1 ] || say "kv_scene on '$line' exited with $rc, not 1"
  grep -qF "line 1:" "$work/err.txt" || say "kv_scene on '$line' did not name the line"
done << 'EOF'
texture nan checker rgb565 8 8
texture -nan checker rgb565 8 8
texture 1e300 checker rgb565 8 8
texture 3 checker rgb565 nan 8
select nan
frame inf
liquidslots water nan 4
liquidslots water 511 99999999999
liquid water nan 0 0
EOF

# kv_meshview run from a folder of its own: the log goes elsewhere, the folder stays as it was.
fresh
mkdir -p "$work/cwd"
(cd "$work/cwd" && "$tools/kv_meshview" 'elements\kvbox.msh' --data "$work/data" -o "$work/mesh.png" > "$work/out.txt" 2> "$work/err.txt")
rc=$?
[ $rc -eq 0 ] || { say "kv_meshview exited with $rc"; cat "$work/err.txt"; }
[ -z "$(ls -A "$work/cwd")" ] || say "kv_meshview wrote into the folder it was run from: $(ls -A "$work/cwd")"

rm -rf "$work/data"
# An empty, junk or cut adjust.ini, or a directory in its place, leaves adjustables at 0: the fatal error
# that follows names adjust.ini and the adjustable, not the model that a zero scale flattened.
for kind in empty junk cut directory; do
  fresh
  case $kind in
    empty) : > "$work/data/adjust.ini" ;;
    junk) printf 'junk\001\002 no rows\n' > "$work/data/adjust.ini" ;;
    cut) head -c 300 "$data/adjust.ini" > "$work/data/adjust.ini" ;;
    directory) rm -f "$work/data/adjust.ini"; mkdir "$work/data/adjust.ini" ;;
  esac
  KV_HEADLESS=1 KV_DATA_DIR="$work/data" timeout 60 "$work/data/kv_soft" > "$work/out.txt" 2> "$work/err.txt"
  rc=$?
  [ $rc -eq 3 ] || say "kv_soft with a $kind adjust.ini exited with $rc, not 3"
  grep -q "^Fatal error: adjust.ini: [a-z_]* is 0" "$work/err.txt" ||
    { say "the fatal error of a $kind adjust.ini names no adjustable"; grep Fatal "$work/err.txt" | cut -c1-200; }
done

[ $fail -eq 0 ] && echo "fatal exits: all checks passed"
exit $fail
