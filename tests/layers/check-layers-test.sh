#!/usr/bin/env bash
# The layer check against a small tree that holds a few headers of every layer: each case
# adds one file with one include.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

headers=(
  platform/Bytes.h platform/qt/MainRunLoop.h
  scantool/ScanToolCommand.h scantool/ScanToolResponse.h scantool/ScanTool.h scantool/WifiScanTool.h
  scantool/golink/GoLinkFrames.h scantool/kestrix/KestrixWifiFrames.h scantool/elm327/ELM327.h
  sensors/Sensor.h storage/CarObject.h app/SettingsManager.h app/DrivantaAppDelegate.h
  server/CarSyncManager.h tools/simcar/CarProfile.h tests/support/TestSupport.h
  screens/cars/CarList.h screens/harness/screenshots/ScreenshotRegistry.h
)

for header in "${headers[@]}"; do
  mkdir -p "$work/$(dirname "$header")"
  touch "$work/$header"
done

failed=0
while read -r verdict file include; do
  if [ -z "$verdict" ] || [[ $verdict == \#* ]]; then continue; fi
  mkdir -p "$work/$(dirname "$file")"
  echo "#include $include" >"$work/$file"
  if "$check" "$work" >/dev/null 2>&1; then got=ok; else got=refused; fi
  rm "$work/$file"
  if [ "$got" != "$verdict" ]; then
    echo "$file with #include $include: expected $verdict, got $got" >&2
    failed=1
  fi
done <<'CASES'
ok      sensors/Decoder.cpp                 "scantool/ScanToolResponse.h"
refused sensors/Decoder.cpp                 "scantool/ScanTool.h"
ok      sensors/Decoder.cpp                 "Sensor.h"
refused sensors/Decoder.cpp                 "tools/simcar/CarProfile.h"
refused storage/Archive.cpp                 "sensors/Sensor.h"
refused platform/Streams.cpp                "scantool/ScanToolCommand.h"
refused scantool/ScanToolResponse.cpp       "scantool/ScanTool.h"
ok      scantool/elm327/ELM327.cpp          "scantool/WifiScanTool.h"
refused scantool/kestrix/KestrixWifi.cpp    "scantool/golink/GoLinkFrames.h"
refused scantool/golink/GoLink.cpp          "../kestrix/KestrixWifiFrames.h"
refused scantool/WifiScanTool.cpp           "scantool/elm327/ELM327.h"
ok      scantool/ScanToolFactory.cpp        "scantool/elm327/ELM327.h"
refused app/SettingsManager.cpp             "storage/CarObject.h"
ok      server/CarSyncManager.cpp           "app/SettingsManager.h"
refused server/CarSyncManager.cpp           "app/DrivantaAppDelegate.h"
ok      app/DrivantaAppDelegate.cpp         "server/CarSyncManager.h"
refused app/DrivantaAppDelegate.cpp         "platform/qt/MainRunLoop.h"
ok      platform/qt/MainRunLoop.cpp         <QTimer>
refused platform/RunLoop.cpp                <QTimer>
refused storage/Archive.cpp                 <QString>
ok      sensors/TroubleCodes.cpp            <sqlite3.h>
ok      storage/ReplyHistory.cpp            <sqlite3.h>
refused server/CarSyncManager.cpp           <sqlite3.h>
refused sensors/Decoder.cpp                 <curl/curl.h>
ok      screens/kit/Table.cpp               "platform/qt/MainRunLoop.h"
ok      screens/cars/CarList.cpp            "storage/CarObject.h"
refused screens/cars/CarList.cpp            "tests/support/TestSupport.h"
refused screens/cars/CarListScreenshots.cpp "tests/support/TestSupport.h"
refused screens/cars/CarList.cpp            "screens/harness/screenshots/ScreenshotRegistry.h"
ok      screens/harness/screenshots/CarListScreenshots.cpp "tests/support/TestSupport.h"
ok      screens/harness/screenshots/CarListScreenshots.cpp "screens/cars/CarList.h"
refused newfolder/Thing.cpp                 "scantool/ScanTool.h"
CASES
exit "$failed"
