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
for file in corvana corvana-dispatch corvana-datos corvana-session DAT/SETTINGS.XML DAT/CONF.INI ruffle/ruffle.js \
    ../../usr/share/applications/corvana.desktop ../../usr/share/xsessions/corvana-kiosk.desktop; do
    [ -e "$program/$file" ] || fail "the package lacks $file"
done
[ ! -e "$program/KMX" ] || fail "the package carries a database"
# CONF.INI holds the passwords: root's, and its group's once postinst ran.
contents=$(dpkg-deb -c "$deb")
grep -q '^-rw-r----- root/root .* \./opt/corvana/DAT/CONF\.INI$' <<<"$contents" ||
    { grep CONF.INI <<<"$contents" >&2; fail "CONF.INI is not packaged 0640 for root"; }
grep -q '^Name=Corvana (quiosco)$' "$root/usr/share/xsessions/corvana-kiosk.desktop" ||
    fail "the kiosk session has another name"

# The dispatcher's service and timer load without a complaint from systemd
# (the service pointed at the unpacked program).
units=$work/units
mkdir -p "$units"
sed "s#/opt/corvana/#$program/#" "$root/lib/systemd/system/corvana-dispatch.service" \
    >"$units/corvana-dispatch.service"
sed "s#/opt/corvana/#$program/#" "$root/lib/systemd/system/corvana-datos-purgar.service" \
    >"$units/corvana-datos-purgar.service"
cp "$root/lib/systemd/system/corvana-dispatch.timer" "$units/"
systemd-analyze verify --man=no --recursive-errors=no "$units/corvana-dispatch.timer" \
    "$units/corvana-dispatch.service" "$units/corvana-datos-purgar.service" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd finds fault with the units"; }
[ ! -s "$work/verify.log" ] || { cat "$work/verify.log" >&2; fail "systemd warns about the units"; }
grep -q '^TimeoutStartSec=' "$units/corvana-dispatch.service" || fail "the service may start for ever"
grep -q '^OnCalendar=' "$units/corvana-dispatch.timer" || fail "the timer has no calendar"
# The dispatcher's runs bring the retention purge after them.
grep -q '^Wants=corvana-datos-purgar.service$' "$units/corvana-dispatch.service" &&
    grep -q '^Before=corvana-datos-purgar.service$' "$units/corvana-dispatch.service" ||
    fail "the dispatcher's service does not run the purge"
grep -q '^TimeoutStartSec=' "$units/corvana-datos-purgar.service" || fail "the purge may start for ever"

# The package makes the service's user in its postinst. It runs here over a
# copy of /etc in a mount namespace of its own: this machine's users stay.
dpkg-deb --field "$deb" Depends | grep -q "adduser" || fail "adduser is not a dependency"
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "the package has no postinst"
user=$(sed -n 's/^User=//p' "$units/corvana-dispatch.service")
[ -n "$user" ] || fail "the service names no user"
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    mkdir -p "$work/ns"
    # The unpacked program stands in for /opt/corvana there.
    unshare --mount sh -c 'mount -t tmpfs none "$1" && cp -a /etc "$1/etc" &&
        mount --bind "$1/etc" /etc && mount -t tmpfs none /opt && mkdir /opt/corvana &&
        mount --bind "$4" /opt/corvana && "$2" configure && "$2" configure &&
        getent passwd "$3" && id -nG "$3" &&
        stat -c "conf: %a %U %G" /opt/corvana/DAT/CONF.INI' \
        sh "$work/ns" "$work/control/postinst" "$user" "$program" \
        >"$work/users" 2>&1 || { cat "$work/users" >&2; fail "the postinst did not run"; }
    grep -qx "conf: 640 root $user" "$work/users" ||
        { cat "$work/users" >&2; fail "the postinst did not give CONF.INI to the group $user"; }
    grep -q "^$user:x:[0-9]*:[0-9]*:.*:/usr/sbin/nologin$" "$work/users" ||
        { cat "$work/users" >&2; fail "the postinst made no system user $user"; }
    uid=$(sed -n "s/^$user:x:\([0-9]*\):.*/\1/p" "$work/users")
    [ "$uid" -lt 1000 ] || fail "$user is not a system user (uid $uid)"
else
    echo "note: the postinst was not run (it needs root and a mount namespace)"
fi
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
xdotool mousemove 640 494 click 1 sleep 0.5 key Down Return
# A signature: one motion event per stroke point, with the button held.
xdotool mousemove 450 620
xdotool mousedown 1
for point in "500 600" "550 640" "600 600" "650 660" "700 610" "800 620"; do
    xdotool mousemove $point
done
xdotool mouseup 1
# The sample asks for his consent: the required tick.
xdotool mousemove 389 754 click 1
click_until 980 832 MENU

database=$HOME/.local/share/Corvana/KMX/ORDERS.DB
registered() {
    [ -f "$database" ] && [ "$(python3 -c 'import sqlite3,sys
print(sqlite3.connect(sys.argv[1]).execute("select count(*) from Usuarios u join Consentimientos c on c.IdUsuario = u.IdUsuario where Email=? and length(Firma) > 0",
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
