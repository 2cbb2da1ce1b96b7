#!/usr/bin/env bash
# Runs one test program inside a fresh temporary working directory, removed afterwards.
dir=$(mktemp -d "${TMPDIR:-/tmp}/dravin-test.XXXXXX") || exit 1
cd "$dir" || exit 1
"$@"
rc=$?
cd / && rm -rf "$dir"
exit $rc
