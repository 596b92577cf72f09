#!/usr/bin/env bash
# Installs the Debian packages listed in debian-packages.txt, or in the list file given (as root,
# or through sudo).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="${1:-$here/debian-packages.txt}"
mapfile -t packages < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All ${#packages[@]} build packages are installed."
    exit 0
fi

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        run_as_root=(sudo)
    else
        echo "error: installing ${missing[*]} needs root, and sudo is not available" >&2
        exit 1
    fi
fi

echo "Installing: ${missing[*]}"
"${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
