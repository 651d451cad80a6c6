#!/usr/bin/env bash
# Makes the Windows check's Wine prefix, $WINEPREFIX, once: made in a folder
# beside it and put in place when whole, so that one cut short is made
# anew. No display is needed for that. Wine manages its windows itself
# there, as Windows does: it draws their frames and runs Windows' own modal
# loop while one is moved or sized, with the window's contents shown at
# each step.
set -euo pipefail
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-prefix: making a Wine prefix in $WINEPREFIX"
  rm -rf "$WINEPREFIX" "$WINEPREFIX.new"
  WINEPREFIX=$WINEPREFIX.new env -u DISPLAY wineboot -i
  WINEPREFIX=$WINEPREFIX.new wineserver -w
  mv "$WINEPREFIX.new" "$WINEPREFIX"
fi
env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
env -u DISPLAY wine reg add 'HKCU\Control Panel\Desktop' /v DragFullWindows /d 1 /f >/dev/null
wineserver -w
