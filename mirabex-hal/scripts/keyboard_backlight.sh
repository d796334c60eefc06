#!/bin/sh
# Keyboard backlight on Linux: the same arguments and the same one-line JSON reply as the
# PowerShell script, over the kernel's LED class (/sys/class/leds/*kbd_backlight*).
# The ThinkPad LED (tpacpi::kbd_backlight) is preferred; Framework laptops expose theirs
# through the embedded controller (chromeos::kbd_backlight), so -FrameworkDir needs no tool.
# MIRABEX_LINUX_ROOT, when set, is the folder that stands for / (fixture trees).

mode='read'
level=0
framework_dir=
while [ $# -gt 0 ]; do
    case $1 in
        -Mode|-Level|-FrameworkDir)
            if [ $# -lt 2 ]; then
                echo "valeur manquante pour $1" >&2
                exit 2
            fi
            case $1 in
                -Mode) mode=$2 ;;
                -Level) level=$2 ;;
                -FrameworkDir) framework_dir=$2 ;;
            esac
            shift 2
            ;;
        *)
            echo "argument inconnu : $1" >&2
            exit 2
            ;;
    esac
done
: "$framework_dir"

case $mode in
    read|write) ;;
    *) echo "mode invalide : $mode" >&2; exit 2 ;;
esac
digits=${level#-}
case $digits in
    ''|*[!0-9]*) echo "niveau invalide : $level" >&2; exit 2 ;;
esac
if [ ${#digits} -gt 9 ]; then
    echo "niveau invalide : $level" >&2
    exit 2
fi
level=$((level + 0))

available=false
known=false
current=0
max_level=2
source=
applied=false
verified=false
reason=

# The first error stored wins.
add_error() {
    if [ -z "$(printf '%s' "$reason" | tr -d ' \t\n')" ]; then reason=$1; fi
}

json_text() {
    printf '%s' "$1" | tr -d '\000-\037' | sed 's/\\/\\\\/g; s/"/\\"/g'
}

emit_result() {
    printf '{"available":%s,"known":%s,"level":%d,"max_level":%d,"source":"%s","applied":%s,"verified":%s,"reason":"%s"}\n' \
        "$available" "$known" "$current" "$max_level" "$(json_text "$source")" "$applied" "$verified" "$(json_text "$reason")"
    exit 0
}

# Levels 0 to 2 over a raw range 0..max, as for HID values.
max_level_for() { if [ "$1" -gt 1 ]; then echo 2; else echo 1; fi; }

normalize() {  # raw max
    if [ "$1" -le 0 ]; then echo 0; return; fi
    if [ "$(max_level_for "$2")" -eq 1 ]; then echo 1; return; fi
    if [ $(($1 * 3)) -ge $(($2 * 2)) ]; then echo 2; else echo 1; fi
}

raw_for() {  # level max
    if [ "$1" -le 0 ]; then echo 0; return; fi
    if [ "$(max_level_for "$2")" -eq 1 ]; then echo "$2"; return; fi
    if [ "$1" -eq 1 ]; then
        raw=$(($2 * 4 / 10))
        if [ "$raw" -lt 1 ]; then raw=1; fi
        echo "$raw"
        return
    fi
    echo "$2"
}

read_number() {  # file
    value=
    if ! read -r value < "$1" 2>/dev/null; then
        [ -n "$value" ] || return 1
    fi
    case $value in
        ''|*[!0-9]*) return 1 ;;
    esac
    echo "$value"
}

leds="${MIRABEX_LINUX_ROOT:-}/sys/class/leds"
led=
for candidate in "$leds/tpacpi::kbd_backlight" "$leds"/*kbd_backlight*; do
    if [ -f "$candidate/brightness" ] && [ -f "$candidate/max_brightness" ]; then
        led=$candidate
        break
    fi
done

if [ -z "$led" ]; then
    reason='aucune interface de retroeclairage clavier detectee'
    emit_result
fi

name=${led##*/}
case $name in
    tpacpi::*) source=thinkpad-pm ;;
    chromeos::*|cros_*|framework*) source=framework ;;
    *) source=hid ;;
esac

if ! max=$(read_number "$led/max_brightness"); then
    reason="LED $name : luminosite maximale illisible"
    emit_result
fi
available=true
max_level=$(max_level_for "$max")
if raw=$(read_number "$led/brightness"); then
    known=true
    current=$(normalize "$raw" "$max")
else
    add_error "etat LED non lisible ($name)"
fi

if [ "$mode" = write ]; then
    if [ "$level" -lt 0 ] || [ "$level" -gt "$max_level" ]; then
        add_error 'niveau hors limites'
    elif (printf '%s\n' "$(raw_for "$level" "$max")" > "$led/brightness") 2>/dev/null; then
        applied=true
        if raw=$(read_number "$led/brightness"); then
            known=true
            current=$(normalize "$raw" "$max")
            if [ "$current" -eq "$level" ]; then
                verified=true
            else
                add_error 'lecture de confirmation differente'
            fi
        else
            known=false
            current=$level
            add_error 'commande LED envoyee ; confirmation indisponible'
        fi
    else
        known=false
        add_error "ecriture refusee sur la LED $name"
    fi
fi

emit_result
