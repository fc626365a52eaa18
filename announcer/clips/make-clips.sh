#!/usr/bin/env bash
# Makes the announcer's built-in clips from clips.tsv: speech with espeak-ng, chimes with
# sox; every clip 16-bit mono PCM at 22050 Hz with the silence at its ends cut off.
# Usage: make-clips.sh <clips.tsv> <output folder>. The same input gives the same bytes.
set -euo pipefail
table=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Cut leading and trailing silence; -G guards against clipping in the conversion.
trim() {
    sox -D -G "$1" -r 22050 -b 16 -c 1 "$2" \
        silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
}

while IFS=$'\t' read -r id voice text; do
    case "$id" in ''|'#'*) continue ;; esac
    if [ "$voice" = chime ]; then
        # One struck note per frequency, each dying away, the last one longest.
        notes=()
        set -- $text
        n=$#
        i=0
        for f in "$@"; do
            i=$((i + 1))
            length=0.45
            [ "$i" -eq "$n" ] && length=0.9
            sox -D -n -r 22050 -b 16 -c 1 "$work/note$i.wav" \
                synth "$length" sine "$f" sine "$(awk -v f="$f" 'BEGIN { print f * 2 }')" \
                remix - fade q 0.005 "$length" "$length" gain -n -3
            notes+=("$work/note$i.wav")
        done
        sox -D -G "${notes[@]}" -r 22050 -b 16 -c 1 "$out/$id.wav"
    else
        espeak-ng -v "$voice" -s 150 -w "$work/speech.wav" "$text"
        trim "$work/speech.wav" "$out/$id.wav"
    fi
done < "$table"
