#!/bin/sh
# action_agent.exe must start on a bare Windows: it may import only system
# DLLs, and the DPI functions must be looked up at run time, not imported.
set -eu
objdump=$1
exe=$2
dump=$("$objdump" -p "$exe")
dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p')
if [ -z "$dlls" ]; then
  echo "no import table found in $exe"
  exit 1
fi
status=0
for dll in $dlls; do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll)
      echo "system: $dll" ;;
    *)
      echo "not allowed: $dll"
      status=1 ;;
  esac
done
for name in SetProcessDpiAwarenessContext SetProcessDpiAwareness; do
  if printf '%s\n' "$dump" | grep -qw "$name"; then
    echo "imported at load time: $name"
    status=1
  fi
done
exit $status
