#!/usr/bin/env bash
# The bash completion offers the program's own commands, options and setting names.
set -euo pipefail
source "$1"
program=$2
complete_words() {  # complete_words WORD... : completes the last word
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  _drivanta_cli
  echo "${COMPREPLY[*]}"
}
expect() {  # expect WANTED GOT
  [ "$1" = "$2" ] || { echo "wanted \"$1\", got \"$2\"" >&2; exit 1; }
}
expect "scan" "$(complete_words sc)"
expect "--pids --port" "$(complete_words scan --p)"
expect "scanner.baud" "$(complete_words config set scanner.b)"
expect "elm327" "$(complete_words dtc --device e)"
echo "1 passed, 0 failed"
