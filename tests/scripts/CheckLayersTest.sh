#!/bin/sh
# The layer check passes the tree as it is and fails, naming the include, on each kind of fault
# planted into a small tree of its own: an include from a lower layer into a higher one, the
# platform reaching into the engine, a Qt header and the Qt side of the user-interface layer
# outside that layer, two layers that include each other, and the report
# generator reaching into the main program, being reached by it, or including its own
# libraries upwards, a header of a library's detail/ folder included from another library
# or another library's tests, and one side of the communication layer (DDE, OPC) including the
# other. The map check passes the map as it is and fails, naming the folder, when a library
# folder's row is taken out of it.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The tree as it is.
"$check" "$root" >"$work/out" 2>&1 || { cat "$work/out"; fail "the tree itself does not pass"; }

# A small tree that passes: each layer includes one below it.
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/platform/base" "$work/tree/platform/ui/qt" "$work/tree/engine/evalcore" \
        "$work/tree/korvo/util" "$work/tree/korvo/model" "$work/tree/korvo/app" "$work/tree/korvo/comm" \
        "$work/tree/korvo/archive" "$work/tree/tests/korvo/model" "$work/tree/korvorep/core" \
        "$work/tree/korvorep/shell" "$work/tree/tests/korvorep/core" "$work/tree/korvo/model/detail"
    echo '#pragma once' >"$work/tree/platform/base/String.h"
    echo '#include "platform/base/String.h"' >"$work/tree/platform/ui/Window.h"
    echo '#include <QWidget>' >"$work/tree/platform/ui/qt/WindowWidget.h"
    echo '#include "platform/base/String.h"' >"$work/tree/engine/evalcore/ArgBase.h"
    echo '#include "platform/ui/Window.h"' >"$work/tree/korvo/util/Yield.h"
    printf '#include "korvo/util/Yield.h"\n#include "engine/evalcore/ArgBase.h"\n' >"$work/tree/korvo/model/PMaker.h"
    echo '#include "korvo/model/PMaker.h"' >"$work/tree/korvo/comm/Link.h"
    echo '#include "korvo/comm/Link.h"' >"$work/tree/korvo/archive/Writer.h"
    # The two sides of the communication layer use its own folder, which uses both.
    mkdir -p "$work/tree/korvo/comm/dde" "$work/tree/korvo/comm/opc" "$work/tree/tests/korvo/comm/dde"
    echo '#include "korvo/comm/Link.h"' >"$work/tree/korvo/comm/dde/Conversation.h"
    echo '#include "korvo/comm/Link.h"' >"$work/tree/korvo/comm/opc/Server.h"
    printf '#include "korvo/comm/dde/Conversation.h"\n#include "korvo/comm/opc/Server.h"\n' \
        >"$work/tree/korvo/comm/State.cpp"
    echo '#include "korvo/comm/dde/Conversation.h"' >"$work/tree/tests/korvo/comm/dde/ConversationTest.cpp"
    printf '#include "korvo/archive/Writer.h"\n#include "korvo/model/PMaker.h"\n' >"$work/tree/korvo/app/MainFrame.h"
    echo '#pragma once' >"$work/tree/korvo/model/detail/Slots.h"
    echo '#include "korvo/model/detail/Slots.h"' >"$work/tree/korvo/model/PMaker.cpp"
    printf '#include "korvo/model/PMaker.h"\n#include "korvo/model/detail/Slots.h"\n' \
        >"$work/tree/tests/korvo/model/PMakerTest.cpp"
    printf '#include "korvo/util/Yield.h"\n#include "engine/evalcore/ArgBase.h"\n' >"$work/tree/korvorep/core/KisRect.h"
    echo '#include "korvorep/core/KisRect.h"' >"$work/tree/korvorep/shell/MainFrame.h"
    echo '#include "korvorep/shell/MainFrame.h"' >"$work/tree/korvorep/Main.cpp"
    echo '#include "korvorep/core/KisRect.h"' >"$work/tree/tests/korvorep/core/KisRectTest.cpp"
}

# expect_fault <what> <file> <line> <text the report must hold>
expect_fault() {
    what=$1 file=$2 line=$3 text=$4
    mkdir -p "$(dirname "$work/tree/$file")"
    echo "$line" >>"$work/tree/$file"
    if "$check" "$work/tree" >"$work/out" 2>&1; then
        fail "$what: the check passed"
    elif ! grep -qF "$text" "$work/out"; then
        cat "$work/out"
        fail "$what: the report does not say \"$text\""
    fi
    make_tree
}

make_tree
"$check" "$work/tree" >"$work/out" 2>&1 || { cat "$work/out"; fail "the small tree does not pass"; }

expect_fault "upward include" korvo/util/Planted.cpp '#include "korvo/app/MainFrame.h"' \
    'korvo/util/Planted.cpp:1: korvo/util may not include korvo/app'
expect_fault "upward include in a test" tests/korvo/model/PMakerTest.cpp '#include "korvo/app/MainFrame.h"' \
    'korvo/model may not include korvo/app'
expect_fault "upward include between the middle layers" korvo/tools/Planted.cpp '#include "korvo/archive/Writer.h"' \
    'korvo/tools/Planted.cpp:1: korvo/tools may not include korvo/archive'
expect_fault "detail header of another library" korvo/app/Planted.cpp '#include "korvo/model/detail/Slots.h"' \
    'korvo/app/Planted.cpp:1: "korvo/model/detail/Slots.h" belongs to korvo/model alone'
expect_fault "detail header in another library's test" tests/korvo/app/PlantedTest.cpp \
    '#include "korvo/model/detail/Slots.h"' '"korvo/model/detail/Slots.h" belongs to korvo/model alone'
expect_fault "platform into the engine" platform/base/Planted.cpp '#include "engine/evalcore/ArgBase.h"' \
    'platform/base may not include engine/evalcore'
expect_fault "engine into the program" engine/evalcore/Planted.cpp '#include "korvo/util/Yield.h"' \
    'engine/evalcore may not include korvo/util'
expect_fault "Qt header" korvo/model/Planted.cpp '#include <QString>' \
    'korvo/model/Planted.cpp:1: Qt header <QString> outside the user-interface layer'
expect_fault "Qt side of the platform" korvo/util/Planted.cpp '#include "platform/ui/qt/WindowWidget.h"' \
    "the user-interface layer's own Qt side"
expect_fault "circle between two layers" korvo/comm/Planted.cpp '#include "korvo/archive/Writer.h"' \
    'libraries include each other in a circle'
expect_fault "one side of a layer into the other" korvo/comm/dde/Planted.cpp '#include "korvo/comm/opc/Server.h"' \
    'korvo/comm/dde/Planted.cpp:1: korvo/comm/dde may not include korvo/comm/opc, the other side of its layer'
expect_fault "one side of a layer into the other in a test" tests/korvo/comm/dde/ConversationTest.cpp \
    '#include "korvo/comm/opc/Server.h"' 'korvo/comm/dde may not include korvo/comm/opc'
expect_fault "report generator into the main program" korvorep/core/Planted.cpp '#include "korvo/model/PMaker.h"' \
    'korvorep/core/Planted.cpp:1: korvorep/core may not include korvo/model'
expect_fault "main program into the report generator" korvo/app/Planted.cpp '#include "korvorep/core/KisRect.h"' \
    'korvo/app may not include korvorep/core'
expect_fault "engine into the report generator" engine/evalcore/Planted.cpp '#include "korvorep/core/KisRect.h"' \
    'engine/evalcore may not include korvorep/core'
expect_fault "report generator upwards" korvorep/core/Planted.cpp '#include "korvorep/shell/MainFrame.h"' \
    'korvorep/core may not include korvorep/shell'
expect_fault "report generator upwards in a test" tests/korvorep/core/KisRectTest.cpp \
    '#include "korvorep/shell/MainFrame.h"' 'korvorep/core may not include korvorep/shell'

# The map: a checkout of the check, the build files and the map, whose map loses one row at a
# time (a folder of a layer list, a side of a layer, one a build file names, one of the report
# generator, one of the library manager); the check reads them from its own checkout.
own="$work/own"
mkdir -p "$own/scripts" "$own/docs"
cp "$check" "$own/scripts/"
(cd "$root" && find . -name CMakeLists.txt -not -path './build/*' -not -path './tests/*' |
    while read -r file; do mkdir -p "$own/$(dirname "$file")" && cp "$file" "$own/$file"; done)
cp "$root/docs/layout.md" "$own/docs/layout.md"
"$own/scripts/check-layers.sh" "$root" >"$work/out" 2>&1 || { cat "$work/out"; fail "the map as it is does not pass"; }
for folder in korvo/repository korvo/comm/opc platform/ui/res korvorep/engine korvolib/core krepRun/sheet; do
    grep -vF "| \`$folder\` |" "$root/docs/layout.md" >"$own/docs/layout.md"
    if "$own/scripts/check-layers.sh" "$root" >"$work/out" 2>&1; then
        fail "the map without $folder: the check passed"
    elif ! grep -qF "the library folder $folder has no row in the map" "$work/out"; then
        cat "$work/out"
        fail "the map without $folder: the report does not name it"
    fi
done
cp "$root/docs/layout.md" "$own/docs/layout.md"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "the layer check holds"
