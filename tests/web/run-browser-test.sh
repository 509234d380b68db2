#!/bin/sh
# ctest's entry to the browser tests: skipped (77) with the reason when node is missing;
# harness.test.mjs skips itself without Chromium or puppeteer-core.
if ! command -v node >/dev/null 2>&1; then
    echo "skipped: node is not installed (apt-get install nodejs npm)"
    exit 77
fi
exec node "$(dirname "$0")/harness.test.mjs" "$@"
