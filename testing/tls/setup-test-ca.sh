#!/usr/bin/env bash
# Makes the loopback HTTPS test server reachable the way the program reaches its servers:
# a test certificate authority trusted by the system store, a server certificate for every
# name under the test domains, and /etc/hosts entries that point the test host names at
# 127.0.0.1. Safe to run again and in parallel; it changes only what is missing or stale.
#
# Usage: testing/tls/setup-test-ca.sh [domain ...]
#   Without domains, the defaults of TAMORLINK_HTTP_DOMAIN_1/2 in CMakeLists.txt.
# Output: testing/.state/tls/{ca.crt,ca.key,server.crt,server.key} (git-ignored).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
state="$root/testing/.state/tls"
# One file per checkout: several checkouts on one machine each trust their own authority
# instead of replacing each other's (and paying for update-ca-certificates on every run).
ca_name="tamorlink-test-ca-$(printf '%s' "$root" | sha256sum | cut -c1-12)"
system_ca="/usr/local/share/ca-certificates/$ca_name.crt"
bundle="/etc/ssl/certs/ca-certificates.crt"
hosts_file="${TAMORLINK_HOSTS_FILE:-/etc/hosts}"

if [ $# -gt 0 ]; then
  domains=("$@")
else
  mapfile -t domains < <(sed -n 's/^set(TAMORLINK_HTTP_DOMAIN_[0-9]* "\([^"]*\)".*/\1/p' "$root/CMakeLists.txt")
fi
[ ${#domains[@]} -gt 0 ] || { echo "no test domains found in $root/CMakeLists.txt" >&2; exit 2; }
for d in "${domains[@]}"; do
  [[ "$d" =~ ^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$ ]] || { echo "not a domain name: $d" >&2; exit 2; }
done

command -v openssl >/dev/null || { echo "openssl is missing (Debian package openssl)" >&2; exit 2; }
mkdir -p "$state"
chmod 700 "$state"

# One run at a time: test processes may start this together.
exec 9>"$state/.lock"
flock 9

# --- the authority ---------------------------------------------------------------------------
if ! openssl x509 -in "$state/ca.crt" -noout -checkend 2592000 >/dev/null 2>&1 || [ ! -s "$state/ca.key" ]; then
  rm -f "$state/server.crt" "$state/server.key"
  (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$state/ca.key" 2>/dev/null)
  openssl req -x509 -new -key "$state/ca.key" -sha256 -days 3650 -subj "/CN=TamorLink Test CA" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$state/ca.crt"
fi

# --- the server certificate: *.<domain> for every domain --------------------------------------
san=""
for d in "${domains[@]}"; do san+="${san:+,}DNS:*.$d"; done
wanted_san=$(printf '%s\n' "${san//,/$'\n'}" | sort | tr '\n' ',')
current_san=$(openssl x509 -in "$state/server.crt" -noout -ext subjectAltName 2>/dev/null |
  tail -n +2 | tr ',' '\n' | sed 's/^ *//' | grep . | sort | tr '\n' ',' || true)
if [ "$current_san" != "$wanted_san" ] ||
   ! openssl verify -CAfile "$state/ca.crt" "$state/server.crt" >/dev/null 2>&1 ||
   ! openssl x509 -in "$state/server.crt" -noout -checkend 2592000 >/dev/null 2>&1 ||
   [ ! -s "$state/server.key" ]; then
  (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$state/server.key" 2>/dev/null)
  openssl req -new -key "$state/server.key" -subj "/CN=*.${domains[0]}" -out "$state/server.csr"
  cat >"$state/server.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
EOF
  openssl x509 -req -in "$state/server.csr" -CA "$state/ca.crt" -CAkey "$state/ca.key" -CAcreateserial \
    -days 397 -sha256 -extfile "$state/server.ext" -out "$state/server.crt" 2>/dev/null
  rm -f "$state/server.csr" "$state/server.ext" "$state/ca.srl"
fi

# --- trust and names: system-wide, so root only -----------------------------------------------
trusted() { openssl verify -CAfile "$bundle" "$state/server.crt" >/dev/null 2>&1; }
hosts=()
# tile-a/b/c: the subdomains of the map tile address; support and logs: the support service and the log intake;
# dop: the VLB order platform; das: the driver-advisory proxy; qxb: the QXB order web application.
for d in "${domains[@]}"; do
  hosts+=("sync.$d" "files.$d" "other.$d" "tile-a.$d" "tile-b.$d" "tile-c.$d" "support.$d" "logs.$d" "dop.$d")
  hosts+=("das.$d" "qxb.$d")
done
missing_hosts=()
for h in "${hosts[@]}"; do
  grep -Eq "^[[:space:]]*127\.0\.0\.1([[:space:]]+[^#[:space:]]+)*[[:space:]]+${h//./\\.}([[:space:]]|\$)" "$hosts_file" ||
    missing_hosts+=("$h")
done

# Our own file in the store, not only a trusted bundle: another checkout's file of the old,
# shared name may be what trusts us right now.
if trusted && cmp -s "$state/ca.crt" "$system_ca" && [ ${#missing_hosts[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "the test CA is not trusted or test host names are missing, and installing them needs root:" >&2
  echo "  sudo $0 ${*:-}" >&2
  exit 3
fi

if ! trusted || ! cmp -s "$state/ca.crt" "$system_ca"; then
  if ! cmp -s "$state/ca.crt" "$system_ca"; then
    install -m 644 "$state/ca.crt" "$system_ca"
  fi
  if ! log=$(update-ca-certificates 2>&1); then
    echo "$log" >&2
    exit 1
  fi
  trusted || { echo "the system store still does not trust the test CA" >&2; exit 1; }
fi

if [ ${#missing_hosts[@]} -gt 0 ]; then
  # Rewritten in place (not replaced): /etc/hosts may be a bind mount.
  printf '127.0.0.1 %s # tamorlink test\n' "${missing_hosts[@]}" >>"$hosts_file"
fi
