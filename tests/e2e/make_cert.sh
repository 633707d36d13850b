#!/usr/bin/env bash
# Makes a throwaway self-signed certificate for "localhost" (and 127.0.0.1) for the end-to-end
# tests: OUTDIR/e2e-cert.pem and OUTDIR/e2e-key.pem. Keeps existing files.
set -euo pipefail
out="${1:?usage: make_cert.sh OUTDIR}"
mkdir -p "$out"
if [ -s "$out/e2e-cert.pem" ] && [ -s "$out/e2e-key.pem" ]; then exit 0; fi
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$out/e2e-key.pem" -out "$out/e2e-cert.pem" 2>/dev/null
echo "$out/e2e-cert.pem"
