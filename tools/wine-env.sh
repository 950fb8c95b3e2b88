# Sourced: the environment every Wine run of this project uses. Argument: the prefix.
export WINEPREFIX=$(realpath -m "$1")
export WINEDEBUG=-all
export WINEARCH=win64
# No host menu entries, no Mono or Gecko download prompts.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
if command -v wine64 >/dev/null 2>&1; then WINE=$(command -v wine64); else WINE=/usr/lib/wine/wine64; fi
if command -v wineserver >/dev/null 2>&1; then WINESERVER=$(command -v wineserver); else WINESERVER=/usr/lib/wine/wineserver; fi
export WINE WINESERVER
