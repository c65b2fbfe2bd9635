#!/usr/bin/env bash
# The kiosk session script: after a kill -9 the program is started again;
# when the exit question ends it, the session ends with status 0. A second
# copy of the program ends at once with its own status, 3.
# Usage: tst_session.sh DIST_DIR
source "$(dirname "$0")/session-common.sh"
dist=$1

# A copy of the laid-out program whose intro leads straight to the exit
# question.
cp -a "$dist/corvana" "$dist/corvana-session" "$dist/DAT" "$dist/ruffle" "$work/"
mkdir -p "$work/KMX" && : >"$work/KMX/ORDERS.DB"
sed -i '/<entrada>/,/<\/entrada>/ s/<siguiente ID="MENU"\/>/<siguiente ID="SALIR"\/>/' \
    "$work/DAT/SETTINGS.XML"
grep -q '<siguiente ID="SALIR"/>' "$work/DAT/SETTINGS.XML" || fail "the copy's intro still goes on"

"$work/corvana-session" >"$work/log" 2>&1 &
session=$!
pids+=("$session")

program_pid() { pgrep -P "$session" -x corvana; }
wait_for 60 "program started by the session" program_pid
first=$(program_pid)
wait_for 60 "intro" screen_scheduled ENTRADA

# A second copy while the session's runs: it ends at once with status 3,
# which the session tells apart from the exit question's 0.
second=0
timeout 60 "$work/corvana" >"$work/second.log" 2>&1 || second=$?
[ "$second" -eq 3 ] || { cat "$work/second.log" >&2; fail "a second copy ended with status $second"; }
[ "$(program_pid)" = "$first" ] || fail "the running copy did not stay"

mark=$(wc -l <"$work/log")
kill -KILL "$first"
restarted() { local pid; pid=$(program_pid) && [ "$pid" != "$first" ]; }
wait_for 60 "program started again after kill -9" restarted
kill -0 "$session" 2>/dev/null || fail "the session ended after the crash"
grep -q "starting it again" "$work/log" || fail "the session did not say it restarted"

# The second run reaches the exit question; "Sí" ends the session.
second_question() { tail -n +"$((mark + 1))" "$work/log" | grep -q 'screen scheduled: "SALIR"'; }
wait_for 120 "exit question" second_question
answer_yes_until_end "$session" session
grep -q "the session ends" "$work/log" || fail "the session gave no reason to end"
echo "PASS"
