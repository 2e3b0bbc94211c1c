#!/bin/sh
# Runs a test command with /etc/resolv.conf naming a loopback name server
# that the test holds mute, and /etc/hosts naming the one-letter host "z" at
# the next loopback address, in a mount namespace of its own, so nothing else on the machine
# sees the change. ZIRMO_DNS_MUDO tells the test the name server's address.
# Without the rights for a namespace (not root) the command runs as it is
# and the test skips.
# Usage: dns_mudo.sh FOLDER COMMAND [ARG ...]   (FOLDER holds the file made here)
set -eu
pasta=$1
shift
dns=127.83.83.83
conf="$pasta/resolv_mudo.conf"
hosts="$pasta/hosts_mudo"
printf 'nameserver %s\noptions timeout:30 attempts:1\n' "$dns" >"$conf"
{ cat /etc/hosts; printf '127.83.83.84 z\n'; } >"$hosts"
if unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private sh -c \
    'mount --bind "$0" /etc/resolv.conf && mount --bind "$1" /etc/hosts && ZIRMO_DNS_MUDO="$2" &&
     export ZIRMO_DNS_MUDO && shift 3 && exec "$@"' \
    "$conf" "$hosts" "$dns" x "$@"
fi
exec "$@"
