#!/bin/sh
# scripts/fonts.sh: fetches the six IBM Plex faces into .cache/fonts and checks their sums.
# The build embeds exactly these files; a file whose SHA-256 differs stops the set-up.
set -eu
cd "$(dirname "$0")/.."
version=0.4.1
cache=.cache/fonts
sums=base/fonts/SHA256SUMS
mkdir -p "$cache"

check() {
  (cd "$cache" && sha256sum --quiet --strict -c "../../$sums" >/dev/null 2>&1)
}

if check; then exit 0; fi

for family in sans mono; do
  pkg="@expo-google-fonts/ibm-plex-$family@$version"
  tarball="$cache/expo-google-fonts-ibm-plex-$family-$version.tgz"
  if [ ! -s "$tarball" ]; then
    echo "fonts: fetching $pkg"
    (cd "$cache" && npm pack --silent "$pkg" >/dev/null)
  fi
  tar -xzf "$tarball" -C "$cache" --wildcards --no-anchored --strip-components=2 \
    '*/400Regular/*.ttf' '*/700Bold/*.ttf' '*/400Regular_Italic/*.ttf' '*/700Bold_Italic/*.ttf'
done

status=0
while read -r sum name; do
  if [ ! -f "$cache/$name" ]; then
    echo "fonts: $name is missing from the npm packages" >&2; status=1; continue
  fi
  actual=$(sha256sum "$cache/$name" | cut -d' ' -f1)
  if [ "$actual" != "$sum" ]; then
    echo "fonts: $name does not match its SHA-256 sum (got $actual)" >&2; status=1
  fi
done < "$sums"
exit $status
