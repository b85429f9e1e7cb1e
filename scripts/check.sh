#!/usr/bin/env bash
# Checks the rules the code lives by that a compiler does not:
# engine/, settings/, console/ and the stubs' shared core (sfx/stub_core)
# include no host or toolkit header (every
# host service goes through platform/, only its portable headers), and
# nothing in them includes the graphical program; in the graphical program
# only the units that run engine operations reach the engine's operation
# and state headers, through any chain of includes; and every source keeps the layout of .clang-format.  The build itself runs with warnings as
# errors (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# Angle-bracket includes allowed in the portable layers: the C++ standard
# library (names without ".h") and the codec libraries.
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include[[:space:]]*<([^>]+)>.*/\1/' <<<"$line")
  case "$header" in
    zlib.h | libdeflate.h) continue ;;
    Q* | *.h | */*)
      echo "check: $file includes <$header>, a host or toolkit header (use platform/)" >&2
      status=1
      ;;
  esac
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' engine/*.{h,cpp} settings/*.{h,cpp} console/*.{h,cpp} sfx/stub_core.{h,cpp} 2>/dev/null || true)

# Project includes: their own layer, the layers below, and platform's
# portable headers only.
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
  case "$header" in
    platform/platform.h | platform/exception.h | platform/console_device.h) ;;
    platform/*)
      echo "check: $file includes \"$header\", which belongs to platform/ alone" >&2
      status=1
      ;;
    gui/*)
      echo "check: $file includes \"$header\" from the graphical program" >&2
      status=1
      ;;
  esac
done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' engine/*.{h,cpp} settings/*.{h,cpp} console/*.{h,cpp} sfx/stub_core.{h,cpp} 2>/dev/null || true)

[ $status -eq 0 ] && echo "check: the portable layers include only portable headers"

# The graphical program's windows get what the engine loaded by value
# (gui/ArchiveValues.h); only the units that run engine operations reach the
# engine's operation and state headers, directly or through any chain of
# includes.  Every other gui/ file's includes are followed to the end.
gui_engine_units=" gui/EngineRunner.h gui/EngineRunner.cpp gui/ArchiveOperations.h gui/ArchiveOperations.cpp gui/Application.cpp "
engine_operation_headers=" engine/creation.h engine/reader.h engine/structure_reader.h engine/conversion.h engine/state.h engine/sfx_modules.h engine/workers.h "
# The project includes of each file the walk reaches (any folder), read once.
declare -A includes_of=()
gui_status=0
for file in gui/*.h gui/*.cpp; do
  [[ "$gui_engine_units" == *" $file "* ]] && continue
  # Breadth first from the file; `via` remembers who included each header.
  unset via
  declare -A via=(["$file"]="")
  queue=("$file")
  reached=""
  while [ ${#queue[@]} -gt 0 ] && [ -z "$reached" ]; do
    current=${queue[0]}
    queue=("${queue[@]:1}")
    if [[ ! -v includes_of[$current] ]]; then
      includes_of[$current]=""
      [ -f "$current" ] && includes_of[$current]=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$current" | tr '\n' ' ')
    fi
    for next in ${includes_of[$current]}; do
      [[ -v via[$next] ]] && continue
      via[$next]=$current
      if [[ "$engine_operation_headers" == *" $next "* ]]; then
        reached=$next
        break
      fi
      queue+=("$next")
    done
  done
  if [ -n "$reached" ]; then
    chain=$reached
    step=$reached
    while [ "$step" != "$file" ]; do
      step=${via[$step]}
      chain="$step -> $chain"
    done
    echo "check: $chain; only${gui_engine_units% } may reach the engine's operation headers (windows take values from gui/ArchiveValues.h)" >&2
    gui_status=1
  fi
done
[ $gui_status -eq 0 ] && echo "check: no other gui/ unit than${gui_engine_units% } reaches an engine operation header through its includes"
[ $gui_status -eq 0 ] || status=1

# The user manual (doc/manual): every link and picture of its pages leads to
# a file there and, with an anchor, to an element of that id; every page is
# in the help file's table of contents; and every switch that the console
# program's help text names is explained on some page.
manual=doc/manual
manual_status=0
for page in "$manual"/*.html; do
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    file=${target%%#*}
    anchor=${target#"$file"}
    anchor=${anchor#\#}
    [ -n "$file" ] || file=$(basename "$page")
    if [ ! -f "$manual/$file" ]; then
      echo "check: $page links to \"$target\", which is not in $manual" >&2
      manual_status=1
    elif [ -n "$anchor" ] && ! grep -q "id=\"$anchor\"" "$manual/$file"; then
      echo "check: $page links to \"$target\", but $file has no id \"$anchor\"" >&2
      manual_status=1
    fi
  done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
  if ! grep -qF "\"$(basename "$page")\"" "$manual/en-zrbx.hhc"; then
    echo "check: $page is not in the help file's contents ($manual/en-zrbx.hhc)" >&2
    manual_status=1
  fi
done
manual_text=$(sed -e 's/<[^>]*>/ /g' -e 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g' "$manual"/*.html)
mapfile -t help_switches < <(grep -E '^[[:space:]]*\{"  ~/' console/program.cpp | grep -oE '~/[A-Za-z0-9?]+=?' | cut -c2- | sort -u)
[ ${#help_switches[@]} -gt 0 ] || { echo "check: no switches found in console/program.cpp's help text" >&2; manual_status=1; }
for switch in "${help_switches[@]}"; do
  if ! grep -qP "(?<![A-Za-z0-9/])\Q$switch\E(?![A-Za-z0-9])" <<<"$manual_text"; then
    echo "check: the manual does not explain the switch $switch of the console's help text" >&2
    manual_status=1
  fi
done
[ $manual_status -eq 0 ] && echo "check: the manual's links resolve and it explains every switch of the help text"
[ $manual_status -eq 0 ] || status=1

# One layout everywhere (.clang-format): the sources as they are must be
# what clang-format makes of them.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "check: run clang-format -i on the files above (the layout is in .clang-format)" >&2
  status=1
else
  echo "check: ${#sources[@]} source files keep the layout of .clang-format"
fi
exit $status
