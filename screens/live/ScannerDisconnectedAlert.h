// The error alert of a scan tool that dropped its connection, shown by whichever live
// screen holds the scan at that moment.
#pragma once

void showScannerDisconnectedAlert();
