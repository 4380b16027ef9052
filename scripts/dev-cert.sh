#!/usr/bin/env bash
# Makes the loopback stand-in server's certificate: <dir>/cert.pem and
# <dir>/key.pem, self-signed, valid for the host name (without its port) and
# 127.0.0.1. Does nothing when both files exist already.
# Usage: scripts/dev-cert.sh <dir> <host[:port]>
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <dir> <host[:port]>" >&2
  exit 2
fi
dir=$1
host=${2%:*}
if [ -s "$dir/cert.pem" ] && [ -s "$dir/key.pem" ]; then
  exit 0
fi

san="DNS:$host,IP:127.0.0.1"
if [[ "$host" =~ ^[0-9]+(\.[0-9]+){3}$ ]]; then
  san="IP:$host"
  [ "$host" = 127.0.0.1 ] || san="$san,IP:127.0.0.1"
fi

mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -sha256 -nodes -days 3650 \
  -subj "/CN=$host" \
  -addext "subjectAltName=$san" \
  -addext "basicConstraints=critical,CA:FALSE" \
  -addext "extendedKeyUsage=serverAuth" \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null
chmod 600 "$tmp/key.pem"
mv "$tmp/key.pem" "$dir/key.pem"
mv "$tmp/cert.pem" "$dir/cert.pem"
echo "made a certificate for $host in $dir"
