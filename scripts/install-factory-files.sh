#!/usr/bin/env bash
# install-factory-files.sh SOURCE_FOLDER TARGET_FOLDER
#
# Copies the factory *.xml files of SOURCE_FOLDER into TARGET_FOLDER. A file
# the user already has under the same name, edited or their own, is kept; only
# an unedited copy of an earlier factory version (its SHA-256 listed with its
# name in SOURCE_FOLDER/superseded.sha256) is brought up to date.
set -euo pipefail
source_folder="$1"
target_folder="$2"
superseded="$source_folder/superseded.sha256"
mkdir -p "$target_folder"

for file in "$source_folder"/*.xml; do
    name="$(basename "$file")"
    target="$target_folder/$name"
    if [[ ! -e "$target" ]]; then
        cp "$file" "$target"
    elif [[ -f "$target" && -f "$superseded" ]] && ! cmp -s "$file" "$target"; then
        hash="$(sha256sum "$target" | cut -d ' ' -f 1)"
        # Lines of sha256sum: the hash, two blanks, the file name.
        if grep -qxF "$hash  $name" "$superseded"; then
            cp "$file" "$target"
            echo "Updated the factory file $target"
        fi
    fi
done
