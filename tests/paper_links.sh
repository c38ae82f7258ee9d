#!/usr/bin/env bash
# Checks the links between the papers of the repository (README.md,
# HACKING.md, docs/, bench/ and fuzz/ papers): every relative link names a
# file that exists, and every #anchor a heading of that file (as GitHub
# makes anchors: lower case, punctuation dropped, blanks made -).
# Prints every broken link and ends with status 1 if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

anchors() {
  grep -E '^#+ ' "$1" | sed -E 's/^#+ +//' | tr 'A-Z' 'a-z' |
    sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

broken=0
for paper in README.md HACKING.md docs/*.md bench/*.md fuzz/*.md; do
  [ -f "$paper" ] || continue
  dir=$(dirname "$paper")
  while IFS= read -r link; do
    case "$link" in
      http://* | https://* | mailto:*) continue ;;
    esac
    target="${link%%#*}"
    anchor=""
    [[ "$link" == *"#"* ]] && anchor="${link#*#}"
    file="$paper"
    [ -n "$target" ] && file="$dir/$target"
    if [ ! -e "$file" ]; then
      echo "$paper: the link $link names no file"
      broken=1
    elif [ -n "$anchor" ] && ! anchors "$file" | grep -qx -- "$anchor"; then
      echo "$paper: the link $link names no heading of $file"
      broken=1
    fi
  done < <(grep -oE '\]\([^) ]+\)' "$paper" | sed -E 's/^\]\(//; s/\)$//')
done
exit "$broken"
