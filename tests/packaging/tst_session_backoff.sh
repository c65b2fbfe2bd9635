#!/usr/bin/env bash
# The kiosk session script's pauses between starts, with stand-in programs
# that end as told: the pause doubles while ends repeat, up to its bound, and
# starts again from 1 s after a long run; ends at once end the session after
# five; a copy already running (status 3) is waited for, not counted; a
# program that renews itself (status 4) is started again at once.
# Usage: tst_session_backoff.sh DIST_DIR
source "$(dirname "$0")/session-common.sh"
dist=$1

# session PLAN...: runs the session over a stand-in whose Nth start sleeps
# and ends as the Nth word of the plan says ("SECONDS:STATUS", STATUS "kill"
# for a kill -9); prints the session's exit status. The session's own log is
# in $work/log.
session() {
    local folder=$work/session
    rm -rf "$folder" && mkdir -p "$folder"
    cp "$dist/corvana-session" "$folder/"
    printf '%s\n' "$@" >"$folder/plan"
    cat >"$folder/corvana" <<'STUB'
#!/bin/bash
folder=$(dirname "$0")
run=$(($(cat "$folder/runs" 2>/dev/null || echo 0) + 1))
echo "$run" >"$folder/runs"
printf '%s\n' "$@" >"$folder/arguments"
step=$(sed -n "${run}p" "$folder/plan")
[ -n "$step" ] || exit 0
sleep "${step%%:*}"
[ "${step#*:}" != kill ] || kill -KILL $$
exit "${step#*:}"
STUB
    chmod +x "$folder/corvana"
    local status=0
    timeout 120 "$folder/corvana-session" >"$work/log" 2>&1 || status=$?
    echo "$status"
}

# The pauses the session announced, in order.
pauses() {
    sed -n 's/.*starting it again in \([0-9]*\) s$/\1/p' "$work/log" | tr '\n' ' '
}

# A program that ends at once, again and again: 1, 2, 4, 8 s, then the
# session gives up.
status=$(session 0:kill 0:1 0:kill 0:1 0:kill 0:0)
[ "$status" -eq 1 ] || fail "the session ended with status $status after five quick ends"
[ "$(pauses)" = "1 2 4 8 " ] || fail "pauses after quick ends: $(pauses)"
grep -q "the program does not start (status 137); the session ends" "$work/log" ||
    fail "the session did not say why it ended"

# Ends after a few seconds each, which the quick guard does not count: the
# pause grows to its bound; a run as long as a stable one starts it again.
export CORVANA_SESSION_QUICK_SECONDS=1 CORVANA_SESSION_MAX_PAUSE=2 CORVANA_SESSION_STABLE_SECONDS=3
status=$(session 1.2:kill 1.2:1 1.2:kill 3.2:kill 1.2:1 0:0)
[ "$status" -eq 0 ] || fail "the session ended with status $status after the exit question"
[ "$(pauses)" = "1 2 2 1 2 " ] || fail "pauses after slower ends: $(pauses)"
grep -q "ended with status 137 after [0-9]* s (end 3 in a row)" "$work/log" || fail "the log lacks the count"
unset CORVANA_SESSION_QUICK_SECONDS CORVANA_SESSION_MAX_PAUSE CORVANA_SESSION_STABLE_SECONDS

# Another copy is running: the session waits for it, says so once, and does
# not take it for a crash, however often it tries.
export CORVANA_SESSION_RUNNING_WAIT=0.2
status=$(session 0:3 0:3 0:3 0:3 0:3 0:3 0:0)
[ "$status" -eq 0 ] || fail "the session ended with status $status when the other copy ended"
[ "$(grep -c "another copy of the program is running" "$work/log")" -eq 1 ] ||
    fail "the wait was not logged once"
! grep -q "starting it again\|does not start" "$work/log" || fail "a running copy counted as a crash"

# The program renews itself while no one is there: started again at once,
# with no pause and no count; the session asks for it. A renewal at once is
# no renewal but a failed start.
export CORVANA_SESSION_QUICK_SECONDS=1
status=$(session 1.2:kill 1.2:4 1.2:4 1.2:kill 0:0)
[ "$status" -eq 0 ] || fail "the session ended with status $status after renewals"
[ "$(pauses)" = "1 1 " ] || fail "pauses around renewals: $(pauses)"
[ "$(grep -c "renews itself while no one is there" "$work/log")" -eq 2 ] ||
    fail "the renewals were not logged"
grep -qx -- "--renew-when-idle" "$work/session/arguments" || fail "the session did not ask for renewals"
grep -qx -- "--kiosk" "$work/session/arguments" || fail "the session did not say it is the kiosk's"
unset CORVANA_SESSION_QUICK_SECONDS
status=$(session 0:4 0:4 0:4 0:4 0:4 0:0)
[ "$status" -eq 1 ] || fail "renewals at once did not end the session ($status)"
! grep -q "renews itself" "$work/log" || fail "a renewal at once was taken for one"
echo "PASS"
