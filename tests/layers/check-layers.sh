#!/usr/bin/env bash
# Fails when product code includes from a layer it may not use: the table "Who may include
# whom" in docs/ARCHITECTURE.md, and the outside libraries each folder uses directly.
#   check-layers.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-.}"

# The layer a source file belongs to, by its path; "top" for tools/, tests/ and bench/.
# These look-ups set REPLY rather than print, so that the loop starts no subshells.
layer_of() {
  case $1 in
    screens/harness/*) REPLY=harness ;;  # the sample screen, screenshot states, image renderer: never in drivanta
    platform/qt/*) REPLY=platform-qt ;;
    platform/*) REPLY=platform ;;
    scantool/ScanToolCommand.* | scantool/ScanToolResponse.* | scantool/ScanToolServices.h) REPLY=records ;;
    scantool/ScanToolFactory.cpp) REPLY=factory ;;  # makes every driver, so sits above them
    scantool/*/*) local driver=${1#scantool/}; REPLY="driver-${driver%%/*}" ;;
    scantool/*) REPLY=engine ;;
    sensors/*) REPLY=sensors ;;
    storage/*) REPLY=storage ;;
    app/DrivantaAppDelegate.*|app/ScanToolSettings.*) REPLY=startup ;;
    app/*) REPLY=settings ;;
    server/*) REPLY=server ;;
    screens/*) REPLY=screens ;;
    tools/* | tests/* | bench/*) REPLY=top ;;
    *) REPLY=unknown ;;
  esac
}

# The layers a layer may include from (its own always).
may_use() {
  case $1 in
    platform) REPLY="" ;;
    records) REPLY="platform" ;;
    engine) REPLY="records platform" ;;
    driver-*) REPLY="engine records platform" ;;
    factory) REPLY="driver-* engine records platform" ;;
    sensors | storage) REPLY="records platform" ;;
    settings) REPLY="platform" ;;
    server) REPLY="storage settings records platform" ;;
    startup) REPLY="server sensors storage settings factory engine driver-* records platform" ;;
    platform-qt) REPLY="platform" ;;
    screens) REPLY="platform-qt startup server sensors storage settings factory engine driver-* records platform" ;;
    harness) REPLY="top screens platform-qt startup server sensors storage settings factory engine driver-* records platform" ;;
  esac
}

# The layers that may include an outside library's header directly; "any" for the C++
# and POSIX headers and nlohmann-json.
outside_users() {
  case $1 in
    Q* | Qt*) REPLY="platform-qt screens harness" ;;
    sqlite3.h) REPLY="sensors storage" ;;
    muParser*.h) REPLY="sensors" ;;
    curl/* | openssl/*) REPLY="server" ;;
    libsecret/* | gps.h) REPLY="platform" ;;
    gtest/* | gmock/* | benchmark/* | httplib.h) REPLY="" ;;
    *) REPLY=any ;;
  esac
}

allowed() {  # allowed LAYER LIST
  local entry
  for entry in $2; do
    # shellcheck disable=SC2053  # driver-* in a list is a pattern on purpose
    [[ $1 == $entry ]] && return 0
  done
  return 1
}

failures=0
refuse() {
  echo "$1" >&2
  failures=$((failures + 1))
}

# Every top-level folder but the ones on top, documents and build folders.
folders=()
for folder in */; do
  folder=${folder%/}
  case $folder in tools | tests | bench | docs | resources) continue ;; esac
  [ -f "$folder/CMakeCache.txt" ] || folders+=("$folder")
done
[ "${#folders[@]}" -gt 0 ] || { echo "no product folders in $PWD" >&2; exit 1; }
while IFS= read -r -d '' file; do
  layer_of "$file"
  layer=$REPLY
  if [ "$layer" = unknown ]; then
    refuse "$file: in no layer of docs/ARCHITECTURE.md"
    continue
  fi
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      # Quoted includes name a path from the source root, or one beside the file.
      if [ -f "${file%/*}/$header" ]; then
        target=${file%/*}/$header
        [[ $target == */../* ]] && target=$(realpath -m --relative-to=. "$target")
      elif [ -f "$header" ]; then
        target=$header
      else
        continue  # made by the build (Qt's moc and uic)
      fi
      layer_of "$target"
      used=$REPLY
      [ "$used" = "$layer" ] && continue
      may_use "$layer"
      allowed "$used" "$REPLY" || refuse "$file:$line: $layer may not include $target ($used)"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      outside_users "$header"
      [ "$REPLY" = any ] && continue
      allowed "$layer" "$REPLY" || refuse "$file:$line: $layer may not use <$header> directly"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) cross the layers in docs/ARCHITECTURE.md" >&2
  exit 1
fi
echo "layers: every include follows docs/ARCHITECTURE.md"
