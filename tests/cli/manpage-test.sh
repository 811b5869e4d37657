#!/usr/bin/env bash
# The man page matches the program: every command, an ENVIRONMENT section, what scan
# prints without a terminal, and references only to pages that are installed with it.
set -euo pipefail
page=$1
program=$2
fail() { echo "$page: $*" >&2; exit 1; }
grep -q '^\.SH ENVIRONMENT$' "$page" || fail "no ENVIRONMENT section"
grep -q 'Without a terminal (a pipe, a file): text, one line per changed value' "$page" ||
  fail "does not say what scan prints without a terminal"
for command in $("$program" --help | sed -n 's/^  \([a-z-]*\).*/\1/p' | sort -u); do
  grep -q "^\.BR \"\?${command//-/\\\\-}\( \|$\)" "$page" || fail "does not describe $command"
done
# Every "name (N)" reference names a page beside this one.
for reference in $(grep -o '^\.BR\? [a-z0-9\\-]* ([0-9])' "$page" | sed 's/^\.BR\? //; s/\\//g; s/ (\(.\))/.\1/'); do
  [ -f "$(dirname "$page")/$reference" ] || fail "refers to $reference, which is not installed"
done
echo "1 passed, 0 failed"
