#!/usr/bin/env bash
# The layer check passes on the engine as it is and catches an upward
# include, an include between peers, a folder in no layer, an upward CMake
# dependency and an upward link dependency, each planted in a copy of the
# engine's sources or in small libraries built here.
set -euo pipefail

src=${1:?usage: check_layers_test.sh <source-root>}
check="$src/scripts/check-layers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fresh_copy() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree"
    cp -r "$src/tessel" "$scratch/tree/"
}
# expect_failure <name> <text the report must hold>...
expect_failure() {
    local name=$1
    shift
    local out rc=0
    out=$(bash "$check" "$scratch/tree" 2>&1) || rc=$?
    if [ "$rc" -ne 1 ]; then
        echo "FAIL $name: the check exited with $rc, not 1"
        echo "$out"
        failures=$((failures + 1))
        return
    fi
    local want
    for want in "$@"; do
        if ! grep -qF -- "$want" <<<"$out"; then
            echo "FAIL $name: the report lacks: $want"
            echo "$out"
            failures=$((failures + 1))
            return
        fi
    done
    echo "ok   $name"
}

fresh_copy
if out=$(bash "$check" "$scratch/tree" 2>&1); then
    echo "ok   the engine's sources pass"
else
    echo "FAIL the engine's sources do not pass:"
    echo "$out"
    failures=$((failures + 1))
fi

# The director (core) reaching up into the renderer.
fresh_copy
lines=$(wc -l <"$scratch/tree/tessel/core/director.cpp")
echo '#include "tessel/renderer/renderer.h"' >>"$scratch/tree/tessel/core/director.cpp"
expect_failure "upward include" \
    "tessel/core/director.cpp:$((lines + 1)): includes \"tessel/renderer/renderer.h\"" \
    "core (layer 1) may use its own module and lower layers only, not renderer (layer 2)" \
    "math -> core -> renderer -> scene -> content"

# A header of a lower layer reaching the platform, in the <...> form.
fresh_copy
echo '#include <tessel/platform/linux/device.h>' >>"$scratch/tree/tessel/renderer/texture2d.h"
expect_failure "upward include in angle brackets" \
    "tessel/renderer/texture2d.h" "includes \"tessel/platform/linux/device.h\"" "not platform (layer 9)"

# Peers on one layer stay apart.
fresh_copy
mkdir -p "$scratch/tree/tessel/audio" "$scratch/tree/tessel/ui"
echo '#include "tessel/ui/widget.h"' >"$scratch/tree/tessel/audio/audio_engine.cpp"
echo '#include "tessel/content/action_ease.h"' >"$scratch/tree/tessel/ui/widget.h"
expect_failure "include between peers" "tessel/audio/audio_engine.cpp:1: includes \"tessel/ui/widget.h\"" \
    "not ui (layer 5)"

# Inside the particles: the runtime reaching into the script language (a
# peer) or up into the translators, and one animation subject including
# another.
fresh_copy
system="$scratch/tree/tessel/particle3d/runtime/ps_particle_system_3d.cpp"
lines=$(wc -l <"$system")
echo '#include "tessel/particle3d/script/script_compiler.h"' >>"$system"
echo '#include "tessel/particle3d/translators/translate_manager.h"' >>"$system"
echo '#include "tessel/editor/animation/timelines/timeline.h"' >>"$scratch/tree/tessel/editor/animation/armatures/bone.cpp"
expect_failure "runtime into the script side, and between animation subjects" \
    "tessel/particle3d/runtime/ps_particle_system_3d.cpp:$((lines + 1)): includes \"tessel/particle3d/script/script_compiler.h\"" \
    "particle3d/runtime (layer 6) may use its own module and lower layers only, not particle3d/script (layer 6)" \
    "tessel/particle3d/runtime/ps_particle_system_3d.cpp:$((lines + 2))" "not particle3d/translators (layer 7)" \
    "editor/animation/armatures (layer 7) may use its own module and lower layers only, not editor/animation/timelines (layer 7)"

# The script language knows nothing of particles; the translators stand on
# both.
fresh_copy
echo '#include "tessel/particle3d/runtime/ps_particle.h"' >>"$scratch/tree/tessel/particle3d/script/script_parser.cpp"
expect_failure "script language into the runtime" "tessel/particle3d/script/script_parser.cpp" \
    "not particle3d/runtime (layer 6)"

# The planned modules at their layers pass.
fresh_copy
mkdir -p "$scratch/tree/tessel/editor/loader" "$scratch/tree/tessel/particle3d" "$scratch/tree/tessel/3d"
echo '#include "tessel/ui/widget.h"' >"$scratch/tree/tessel/editor/loader/reader.cpp"
echo '#include "tessel/3d/mesh.h"' >"$scratch/tree/tessel/particle3d/runtime/system.cpp"
echo '#include "tessel/content/action_ease.h"' >"$scratch/tree/tessel/3d/mesh.h"
if out=$(bash "$check" "$scratch/tree" 2>&1); then
    echo "ok   planned modules at their layers pass"
else
    echo "FAIL planned modules at their layers do not pass:"
    echo "$out"
    failures=$((failures + 1))
fi

# A folder in no layer, and a relative path around the check.
fresh_copy
mkdir -p "$scratch/tree/tessel/gadgets"
echo '#include "tessel/core/log.h"' >"$scratch/tree/tessel/gadgets/gadget.cpp"
echo '#include "../scene/node.h"' >>"$scratch/tree/tessel/core/log.cpp"
expect_failure "unknown folder and relative include" \
    "\"tessel/gadgets/gadget.cpp\" is in no layer" \
    "includes \"../scene/node.h\": name engine headers by their full \"tessel/...\" path"

# A module linking a higher one.
fresh_copy
sed -i 's/DEPS tessel_core /DEPS tessel_core tessel_scene /' "$scratch/tree/tessel/renderer/CMakeLists.txt"
expect_failure "upward CMake dependency" "tessel/renderer/CMakeLists.txt:2: depends on tessel_scene" \
    "renderer (layer 2) may use its own module and lower layers only, not scene (layer 3)"

# Built libraries: the core calling a function only the renderer defines
# (declared low, defined high) is a cycle that no include shows.
libs="$scratch/libs"
mkdir -p "$libs"
printf 'int tessel_upward_helper(void);\nint core_entry(void) { return tessel_upward_helper(); }\n' >"$libs/core.c"
printf 'int tessel_upward_helper(void) { return 1; }\n' >"$libs/renderer.c"
printf 'int core_entry(void);\nint scene_entry(void) { return core_entry(); }\n' >"$libs/scene.c"
for m in core renderer scene; do
    cc -c "$libs/$m.c" -o "$libs/$m.o"
    ar rcs "$libs/libtessel_$m.a" "$libs/$m.o"
done
fresh_copy
out=$(bash "$check" --libs "$libs" "$scratch/tree" 2>&1) && rc=0 || rc=$?
if [ "$rc" -eq 1 ] && grep -qF "tessel_core (core, layer 1) needs 1 symbol(s) defined by tessel_renderer (renderer, layer 2)" <<<"$out" &&
    grep -qF "tessel_upward_helper" <<<"$out" && ! grep -qF "tessel_scene (" <<<"$out"; then
    echo "ok   upward link dependency"
else
    echo "FAIL upward link dependency (exit $rc):"
    echo "$out"
    failures=$((failures + 1))
fi
# The same libraries without the upward call pass.
printf 'int core_entry(void) { return 0; }\n' >"$libs/core.c"
cc -c "$libs/core.c" -o "$libs/core.o" && rm "$libs/libtessel_core.a" && ar rcs "$libs/libtessel_core.a" "$libs/core.o"
if out=$(bash "$check" --libs "$libs" "$scratch/tree" 2>&1); then
    echo "ok   downward link dependencies pass"
else
    echo "FAIL downward link dependencies do not pass:"
    echo "$out"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
