#!/usr/bin/env bash
# Installs a build into STAGE with prefix /usr (as a package would) and
# compares the installed files with the expected list, both ways: a missing
# file breaks the menu entry or the package, an unexpected one would ship
# in every package unseen.
#   check-tree.sh BUILD_DIR STAGE EXPECTED_FILE...
set -euo pipefail
build=$1 stage=$2
shift 2
# Entries of files the build does not make come as empty arguments.
expected=()
for file in "$@"; do [[ -n $file ]] && expected+=("$file"); done
set -- "${expected[@]}"
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 ||
  { cat "$stage.log"; exit 1; }

status=0
declare -A wanted=()
for file in "$@"; do
  wanted[$file]=1
  [[ -f $stage/$file ]] || { echo "missing: $file"; status=1; }
done
# Looked up, not grepped from a pipe: under pipefail, grep -q leaving early
# would break the pipe and count a file as unexpected.
while IFS= read -r file; do
  [[ -n ${wanted[$file]-} ]] || { echo "not expected: $file"; status=1; }
done < <(cd "$stage" && find . -type f -printf '%P\n' | sort)
for program in "$stage"/usr/bin/*; do
  [[ -x $program ]] || { echo "not executable: ${program#"$stage"/}"; status=1; }
done

# The menu entry starts a program of the tree by name, with an icon of it.
entry=$stage/usr/share/applications/Ravik1.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -x $stage/usr/bin/${exec_line%% *} ]] || { echo "Exec=$exec_line names no program of usr/bin"; status=1; }
compgen -G "$stage/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null ||
  { echo "Icon=$icon names no icon of the hicolor theme"; status=1; }
((status == 0)) && echo "installed as expected: $# files"
exit $status
