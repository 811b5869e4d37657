#!/usr/bin/env bash
# The bash completion offers the program's own commands, options, actions, setting
# names and values, and the stored cars.
set -euo pipefail
source "$1"
program=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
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
expect "add remove" "$(complete_words cars "")"
expect "remove" "$(complete_words cars r)"
expect "get set unset" "$(complete_words config "")"
expect "create" "$(complete_words account c)"
expect "scanner.port" "$(complete_words config get scanner.p)"
expect "metric imperial" "$(complete_words config set units "")"
expect "on off" "$(complete_words config set scanner.fast "")"
expect "wifi serial" "$(complete_words config set scanner.connection "")"
expect "" "$(complete_words config set scanner.address "")"
expect "9600" "$(complete_words scan --serial /dev/ttyUSB0 --baud 9)"
expect "115200" "$(complete_words dtc --baud 11)"
expect "scan" "$(complete_words help sc)"
expect "--force" "$(complete_words export --f)"
id=$("$program" cars add --name Van)
expect "$id" "$(complete_words export --car "${id:0:4}")"
expect "$id" "$(complete_words record --car "")"
expect "$id" "$(complete_words cars remove "")"
echo "1 passed, 0 failed"
