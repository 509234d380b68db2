#!/bin/sh
# Installs the pinned puppeteer-core for tests/web into a folder outside the sources, once:
# FROSTCLIMB_WEB_MODULES, else ~/.cache/frostclimb/web-tests. With the pinned version already
# there it touches no network. Prints the folder that holds node_modules.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=${FROSTCLIMB_WEB_MODULES:-${XDG_CACHE_HOME:-$HOME/.cache}/frostclimb/web-tests}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
want=$(node -p "require('$here/package.json').dependencies['puppeteer-core']")
have=$(node -p "try { require('$dest/node_modules/puppeteer-core/package.json').version } catch { '' }")
if [ "$have" = "$want" ]; then
    echo "$dest"
    exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
# No browser download: puppeteer-core never fetches one, and Debian's Chromium is used.
(cd "$dest" && npm ci --no-audit --no-fund --loglevel=error >&2)
echo "$dest"
