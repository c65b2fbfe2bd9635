# Shared by the shell tests of the package and the kiosk session: a private
# temporary folder, bounded waits and the program's display.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/corvana-shell-test.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        pkill -KILL -P "$pid" 2>/dev/null || true
        kill -KILL "$pid" 2>/dev/null || true
    done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/log" ]; then
        echo "--- program log (last lines) ---" >&2
        tail -n 40 "$work/log" >&2
    fi
    exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls the command until it succeeds.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what within $seconds s"
        sleep 0.2
    done
}

# The program runs in a world of its own: home, data folder, single-instance
# lock and socket; its screen changes go to the log.
mkdir -p "$work/home" "$work/tmp"
mkdir -m 700 "$work/runtime"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="corvana.*.debug=true"
[ -n "${DISPLAY:-}" ] || fail "these tests need a display (scripts/test gives one)"

# screen_scheduled NAME: the log shows the engine scheduled that screen.
screen_scheduled() {
    grep -qi "screen scheduled: \"$1\"" "$work/log"
}

# answer_yes_until_end PID WHAT: presses Enter, which answers the exit
# question's default "Sí", until the process ends; it must end with status 0.
answer_yes_until_end() {
    local pid=$1 what=$2 status=0
    ended() {
        xdotool key Return 2>/dev/null || true
        ! kill -0 "$pid" 2>/dev/null
    }
    wait_for 60 "end of the $what after the exit question" ended
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the $what ended with status $status"
}
