#!/usr/bin/env bash
# The Debian package: built by CPack from the build folder, clean for lintian,
# unpacked into a temporary root and run from there with its folder
# read-only. The program shows the intro, registers a physician in the user's
# data folder and ends through the exit question.
# Usage: tst_package.sh BUILD_DIR
source "$(dirname "$0")/session-common.sh"
build=$1

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack did not make the package"; }
deb=$(ls "$work"/pkg/corvana_*.deb)
dpkg-deb --field "$deb" Depends | grep -q "libqt6sql6-sqlite" || fail "the SQL driver is not a dependency"
dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || fail "shlibdeps found no Qt library"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/opt/corvana
for file in corvana corvana-dispatch corvana-session DAT/SETTINGS.XML DAT/CONF.INI ruffle/ruffle.js \
    ../../usr/share/applications/corvana.desktop ../../usr/share/xsessions/corvana-kiosk.desktop; do
    [ -e "$program/$file" ] || fail "the package lacks $file"
done
[ ! -e "$program/KMX" ] || fail "the package carries a database"
grep -q '^Name=Corvana (quiosco)$' "$root/usr/share/xsessions/corvana-kiosk.desktop" ||
    fail "the kiosk session has another name"
# The program's folder as the package leaves it: nobody may write in it.
chmod -R a-w "$program"
conf_before=$(sha256sum "$program/DAT/CONF.INI")

"$program/corvana" >"$work/log" 2>&1 &
pids+=("$!")
corvana=$!

# scheduled NAME: how many times the engine scheduled that screen.
scheduled() { grep -ci "screen scheduled: \"$1\"" "$work/log" || true; }
# click_until X Y NAME: clicks at X,Y until the screen NAME is scheduled once
# more (a movie's page may still be loading when the first click comes).
click_until() {
    local x=$1 y=$2 name=$3 before
    before=$(scheduled "$name")
    clicked() {
        xdotool mousemove "$x" "$y" click 1 2>/dev/null || true
        [ "$(scheduled "$name")" -gt "$before" ]
    }
    wait_for 90 "screen $name after a click at $x,$y" clicked
}
field() {
    xdotool mousemove "$1" "$2" click 1
    xdotool type --delay 30 "$3"
}

# The presentation is 1024x768, centred on the 1280x1024 test screen.
wait_for 60 "intro" screen_scheduled ENTRADA
xdotool search --name '^Corvana$' >/dev/null || fail "no Corvana window"
# "Saltar" on the intro, then "Entrar" on the first section of the menu.
click_until 1077 864 MENU
click_until 214 639 REGISTRO
registration_shown() { grep -q 'screen shown: "formRegistro"' "$work/log"; }
wait_for 30 "registration screen" registration_shown
field 628 314 Elena
field 628 359 Garrido
field 628 404 Sanz
field 628 449 elena.garrido@hospital.example
xdotool mousemove 503 494 click 1 sleep 0.5 key Down Return
xdotool mousemove 770 494 click 1 sleep 0.5 key Down Return
# A signature: one motion event per stroke point, with the button held.
xdotool mousemove 450 620
xdotool mousedown 1
for point in "500 600" "550 640" "600 600" "650 660" "700 610" "800 620"; do
    xdotool mousemove $point
done
xdotool mouseup 1
click_until 980 832 MENU

database=$HOME/.local/share/Corvana/KMX/ORDERS.DB
registered() {
    [ -f "$database" ] && [ "$(python3 -c 'import sqlite3,sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from Usuarios where Email=? and length(Firma) > 0",
      ("elena.garrido@hospital.example",)).fetchone()[0])' "$database" 2>/dev/null)" = 1 ]
}
wait_for 30 "physician with his signature in the user's database" registered
grep -q "Data Source=$database;" "$HOME/.local/share/Corvana/DAT/CONF.INI" ||
    fail "the database was not written back in the user's CONF.INI"
[ "$(sha256sum "$program/DAT/CONF.INI")" = "$conf_before" ] || fail "the program's CONF.INI changed"

# "Menú principal" of the section, "Salir" of the menu, and "Sí".
click_until 229 165 MENU
click_until 1057 740 SALIR
answer_yes_until_end "$corvana" program
echo "PASS"
