#!/usr/bin/env bash
# Runs a command in a network of its own that has only the loopback device,
# which also answers at ADDRESS: a server listening there looks, to the
# program, like one on another computer, and nothing can leave the machine.
# Usage: isolated-network.sh ADDRESS COMMAND [ARGUMENTS...]
# Exits 77 (the test is skipped) where no network namespace can be made.
set -euo pipefail
address=$1
shift
if ! unshare --user --map-root-user --net true 2>/dev/null; then
    echo "isolated-network: no network namespace can be made here; skipped" >&2
    exit 77
fi
exec unshare --user --map-root-user --net sh -c \
    'ip link set lo up && ip addr add "$0/32" dev lo && exec "$@"' "$address" "$@"
