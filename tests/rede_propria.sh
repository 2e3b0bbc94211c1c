#!/bin/sh
# Runs a test command in a network and a mount namespace of its own, so that
# nothing else on the machine sees what it changes, and two runs at once do
# not meet:
# - its own loopback, where the fixed addresses below and every port the test
#   takes are nobody else's;
# - /etc/resolv.conf naming a loopback name server that the test holds mute
#   (its address in ZIRMO_DNS_MUDO);
# - /etc/hosts naming the one-letter host "z" at the next loopback address,
#   and the name in ZIRMO_HOST_DOIS_ENDERECOS at "::1" and at 127.0.0.1;
#   the test may rewrite it, in place, through ZIRMO_ARQUIVO_HOSTS (a server's
#   name that moves to another machine).
# The two files lie in a temporary folder of this run. A server named by
# ZIRMO_FB_HOST cannot be reached from this network: the test starts its own.
# Without the rights for the namespaces (not root) or without `ip`, the
# command runs as it is and the test skips.
# Usage: rede_propria.sh COMMAND [ARG ...]
set -eu
dns=127.83.83.83
nome=servidor-da-loja
if ! command -v ip >/dev/null 2>&1 || ! unshare -n -m --propagation private true 2>/dev/null; then
  exec "$@"
fi
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
printf 'nameserver %s\noptions timeout:30 attempts:1\n' "$dns" >"$pasta/resolv.conf"
{ cat /etc/hosts; printf '127.83.83.84 z\n::1 %s\n127.0.0.1 %s\n' "$nome" "$nome"; } >"$pasta/hosts"
estado=0
unshare -n -m --propagation private sh -c \
  'ip link set lo up && mount --bind "$0" /etc/resolv.conf && mount --bind "$1" /etc/hosts &&
   ZIRMO_DNS_MUDO="$2" && ZIRMO_HOST_DOIS_ENDERECOS="$3" && ZIRMO_ARQUIVO_HOSTS="$1" &&
   export ZIRMO_DNS_MUDO ZIRMO_HOST_DOIS_ENDERECOS ZIRMO_ARQUIVO_HOSTS &&
   unset ZIRMO_FB_HOST ZIRMO_FB_SENHA ZIRMO_FB_PASTA && shift 3 && exec "$@"' \
  "$pasta/resolv.conf" "$pasta/hosts" "$dns" "$nome" "$@" || estado=$?
exit "$estado"
