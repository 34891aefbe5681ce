#!/usr/bin/env bash
# Usage: addon_tables.sh <objdump> <addon.node>
# Checks what the addon's file shows the loader: exactly the two module
# entry points exported, and imports from Windows system DLLs only (the
# host's Node-API functions are delay-loaded, so none of them may appear
# in the ordinary import table).
set -u
objdump=$1 addon=$2
tables=$("$objdump" -p "$addon") || { echo "cannot read $addon" >&2; exit 1; }
fail=0

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tables" | sed -n 's/^\s*\[ *[0-9]*\] //p')
expected=$'napi_register_module_v1\nnode_api_module_get_api_version_v1'
if [ "$exports" != "$expected" ]; then
  echo "exports are:"$'\n'"$exports" >&2
  fail=1
fi

system_dll='^(kernel32|msvcrt|ole32|oleaut32|user32|advapi32|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
while read -r dll; do
  if ! grep -Eqi "$system_dll" <<<"$dll"; then
    echo "imports from $dll" >&2
    fail=1
  fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$tables")

imported=$(sed -n '/^The Import Tables/,/^The Export Tables/p' <<<"$tables" | grep -E '^\s+[0-9a-f]+\s+[0-9]+\s+napi_|node_api_' || true)
if [ -n "$imported" ]; then
  echo "Node-API functions bound at load time:"$'\n'"$imported" >&2
  fail=1
fi
exit $fail
