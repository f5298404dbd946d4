#!/usr/bin/env bash
# Fails when an include runs against the server's layers:
#   base < registry < files < ControllerLink, clients, WebServer < worker < V46Server itself
# A file of V46Server/<folder>/ (its tests/ included) may include headers of its own folder
# and of lower layers only; the three folders of one rank do not include each other. The
# client programs and Common include no header of the server at all (their tests may use
# the test harness, V46Server/tests/harness).
# Usage: tools/check_layers.sh [source root]   (prints each wrong include, exit 1 if any)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A rank=([base]=0 [registry]=1 [files]=2 [ControllerLink]=3 [clients]=3 [WebServer]=3 [worker]=4 [top]=5)

# The layer of a path under V46Server/: its first folder there, "top" for the rest.
layer_of() {
  local rest="${1#V46Server/}"
  local folder="${rest%%/*}"
  if [ "$folder" != "$rest" ] && [ -n "${rank[$folder]+set}" ]; then echo "$folder"; else echo top; fi
}

# Every server header by name, with its layer and its path.
declare -A header_layer header_path
while IFS= read -r path; do
  header_layer["${path##*/}"]="$(layer_of "$path")"
  header_path["${path##*/}"]="$path"
done < <(find V46Server -name '*.h' -not -path '*/data/*')

# The quoted includes of a file as "line:name".
includes() {
  grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$1" | sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/' || true
}

bad=0
report() {  # file, line number, text, why
  echo "$1:$2: $3  ($4)"
  bad=1
}

# Server files: no include of a higher layer or of a sibling.
while IFS= read -r file; do
  own="$(layer_of "$file")"
  while IFS=: read -r line name; do
    target="${header_layer[${name##*/}]:-}"
    [ -z "$target" ] || [ "$target" = "$own" ] && continue
    if [ "${rank[$target]}" -ge "${rank[$own]}" ]; then
      report "$file" "$line" "$name" "$own includes $target"
    fi
  done < <(includes "$file")
done < <(find V46Server \( -name '*.h' -o -name '*.cpp' \) -not -path '*/data/*' | sort)

# The client programs and the shared libraries below them: no server header.
while IFS= read -r file; do
  while IFS=: read -r line name; do
    # A header of the file's own folder with a server header's name is its own.
    [ -e "$(dirname "$file")/$name" ] && continue
    path="${header_path[${name##*/}]:-}"
    [ -z "$path" ] || [[ "$path" == V46Server/tests/harness/* ]] && continue
    report "$file" "$line" "$name" "a client side file includes the server's ${header_layer[${name##*/}]}"
  done < <(includes "$file")
done < <(find Common OpStation AdminDesk OpStationConfig \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$bad" -ne 0 ]; then
  echo "check_layers: includes against the layers (see docs/design.md)" >&2
  exit 1
fi
echo "check_layers: every include runs down the layers"
