#!/bin/sh
# Checks the layering of the sources: every "#include" between the libraries of the tree must
# go from a library to one it may use (the platform below the engine below the program, the
# program's layers lowest first; the report generator over the platform, the engine, the
# utilities every program carries and the language ids, its own libraries lowest first, and
# included by nothing else; the report launcher over the platform and those utilities, included
# by nothing; the graphic library manager over the platform, the engine, the utilities, the
# process-variable model and the graphic object classes, its own libraries lowest first, and
# included by nothing else), the libraries must not include each other in a circle, a header
# under a library's detail/ folder is included by that library and its tests alone, the sides of
# a layer kept in subfolders (the communication layer's DDE and OPC) do not include each other, and Qt
# stays inside the user-interface layer (platform/ui and its tests). The map of the tree
# (docs/layout.md) must give every library folder of the build a row of its own.
#   scripts/check-layers.sh [tree]     (the tree defaults to this checkout)
# Prints every offending include and every folder the map leaves out, and exits 1 when there is one.
set -eu

# The layer orders come from the build's own lists, of the checkout this script belongs to:
# KORVO_LAYERS (the main program's layers, lowest first), KORVOREP_LIBRARIES (the report
# generator's libraries, lowest first) and KORVOLIB_LIBRARIES (the library manager's).
own=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-$own}
cd "$tree"

cmake_list() {
    awk -v name="$2" '
        $0 ~ "^[ \t]*set\\(" name "([ \t]|$)" { found = 1 }
        found { text = text " " $0; if (index($0, ")")) exit }
        END {
            sub(/\).*/, "", text)
            count = split(text, words, /[ \t]+/)
            for (i = 1; i <= count; i++) {
                if (words[i] == "CACHE") break
                if (words[i] != "" && words[i] !~ /^set\(/) printf "%s ", words[i]
            }
        }' "$1"
}
layers=$(cmake_list "$own/korvo/CMakeLists.txt" KORVO_LAYERS)
report_libraries=$(cmake_list "$own/korvorep/CMakeLists.txt" KORVOREP_LIBRARIES)
library_libraries=$(cmake_list "$own/korvolib/CMakeLists.txt" KORVOLIB_LIBRARIES)
# The sides of a layer that keeps more than one kind in subfolders (korvo_<layer>_parts, e.g.
# "comm/dde comm/opc"): they may use the layer's own folder, never each other.
layer_parts=$(awk '
    /^[ \t]*set\(korvo_[a-z]+_parts[ \t]/ {
        line = $0
        sub(/^[ \t]*set\(korvo_/, "", line)
        layer = line; sub(/_parts.*/, "", layer)
        sub(/^[a-z]+_parts[ \t]+/, "", line); sub(/\).*/, "", line)
        count = split(line, words, /[ \t]+/)
        for (i = 1; i <= count; i++) if (words[i] != "") printf "%s/%s ", layer, words[i]
    }' "$own/korvo/CMakeLists.txt")
if [ -z "$layers" ] || [ -z "$report_libraries" ] || [ -z "$library_libraries" ]; then
    echo "check-layers.sh: no KORVO_LAYERS, KORVOREP_LIBRARIES or KORVOLIB_LIBRARIES in the build's lists" >&2
    exit 2
fi

# The map names each library folder of the build in a row of its own ("| `korvo/model` |"): the
# layers and their sides, the report generator's and the library manager's libraries, and every
# folder a build file hands to korvo_library. A folder the map leaves out is one a newcomer
# cannot place.
library_folders() {
    for layer in $layers; do echo "korvo/$layer"; done
    for part in $layer_parts; do echo "korvo/$part"; done
    for library in $report_libraries; do echo "korvorep/$library"; done
    for library in $library_libraries; do echo "korvolib/$library"; done
    find "$own" -name CMakeLists.txt -not -path "$own/build/*" -not -path "$own/tests/*" |
        xargs awk '
            # korvo_library(<target> <kind> <folder> ...), a folder written out (the lists above
            # give the folders of the loops over them).
            /^[ \t]*korvo_library\(/ {
                line = $0
                sub(/^[ \t]*korvo_library\([ \t]*/, "", line)
                count = split(line, words, /[ \t)]+/)
                if (count >= 3 && words[3] !~ /\$/) print words[3]
            }'
}
map="$own/docs/layout.md"
unmapped=0
for folder in $(library_folders | sort -u); do
    if ! grep -qF "| \`$folder\` |" "$map" 2>/dev/null; then
        echo "docs/layout.md: the library folder $folder has no row in the map"
        unmapped=1
    fi
done

# Every source and header, read by one awk that turns each include line into
# "file<TAB>line number<TAB>included" (a "<" before the included name for angle brackets).
list_includes() {
    find platform engine korvo korvorep korvolib krepRun browser lang tests demo fuzz bench -type f \
        \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) 2>/dev/null | sort |
        awk '
            {
                file = $0; number = 0
                while ((getline line < file) > 0) {
                    number++
                    if (line !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/)
                        continue
                    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
                    close_char = substr(line, 1, 1) == "<" ? ">" : "\""
                    target = substr(line, 2)
                    end = index(target, close_char)
                    if (end > 0)
                        target = substr(target, 1, end - 1)
                    mark = substr(line, 1, 1) == "<" ? "<" : ""
                    print file "\t" number "\t" mark target
                }
                close(file)
            }'
}

includes_bad=0
list_includes | awk -F '\t' -v layer_list="$layers" -v report_list="$report_libraries" \
    -v library_list="$library_libraries" -v part_list="$layer_parts" '
BEGIN {
    # A layer may use the layers before it in its list.
    count = split(layer_list, names, " ")
    for (i = 1; i <= count; i++) layer_rank[names[i]] = i - 1
    count = split(report_list, names, " ")
    for (i = 1; i <= count; i++) report_rank[names[i]] = i - 1
    count = split(library_list, names, " ")
    for (i = 1; i <= count; i++) library_rank[names[i]] = i - 1
    count = split(part_list, names, " ")
    for (i = 1; i <= count; i++) layer_part["korvo/" names[i]] = 1
}
# The side of a layer a path belongs to ("korvo/comm/dde"), or "" for the folder of the layer
# and every other path; a test stands for the side it tests.
function part_of(path,    parts, n) {
    if (substr(path, 1, 6) == "tests/") path = substr(path, 7)
    n = split(path, parts, "/")
    if (n < 4 || parts[1] != "korvo") return ""
    return (("korvo/" parts[2] "/" parts[3]) in layer_part) ? "korvo/" parts[2] "/" parts[3] : ""
}
function rank_of(layer) {
    return (layer in layer_rank) ? layer_rank[layer] : -1
}
# The libraries of the report generator, lowest first.
function report_rank_of(library) {
    return (library in report_rank) ? report_rank[library] : -1
}
# The libraries of the library manager, lowest first.
function library_rank_of(library) {
    return (library in library_rank) ? library_rank[library] : -1
}
# The library a path belongs to ("" for files of no library: tests, tools and programs are
# checked as the library they test or their own unit).
function unit_of(path,    parts, n) {
    n = split(path, parts, "/")
    if (parts[1] == "tests" && n >= 3) {
        # A test folder stands for the library it tests.
        path = substr(path, 7)
        n = split(path, parts, "/")
    }
    if (parts[1] == "platform") {
        if (parts[2] == "ui" && n >= 3 && parts[3] == "rc") return "platform/ui/rc"
        if (parts[2] == "ui" && n >= 3 && parts[3] == "res") return "platform/ui/res"
        if (parts[2] == "ui" && n >= 3 && parts[3] == "qt") return "platform/ui"
        return n >= 2 ? "platform/" parts[2] : ""
    }
    if (parts[1] == "engine") {
        if (parts[2] == "evalcore" && n >= 3 && parts[3] == "workbench") return "engine/evalcore/workbench"
        if (parts[2] == "evalcore" || parts[2] == "numset" || parts[2] == "transp") return "engine/" parts[2]
        return ""
    }
    if (parts[1] == "korvo") {
        if (n == 2) return parts[2] == "KorvoResource.h" ? "korvo/resources" : "korvo/program"
        return "korvo/" parts[2]
    }
    if (parts[1] == "korvorep") {
        if (n == 2) return "korvorep/program"
        return "korvorep/" parts[2]
    }
    if (parts[1] == "korvolib") {
        if (n == 2) return "korvolib/program"
        return "korvolib/" parts[2]
    }
    if (parts[1] == "krepRun") {
        if (n == 2) return "krepRun/program"
        return "krepRun/" parts[2]
    }
    if (parts[1] == "browser") return path == "browser/BaseBrowserObject.h" ? "browser/interface" : "browser"
    if (parts[1] == "lang") return "lang"
    return ""
}
# Whether library a may include library b.
function allowed(a, b,    la, lb, ra, rb) {
    if (a == b || b == "") return 1
    if (a == "") return 1
    if (b == "lang") return 1                       # resource id headers, #define only
    if (b ~ /^korvorep\//) {
        # Nothing of the system includes the report generator; within it, lowest first.
        if (a !~ /^korvorep\//) return 0
        if (a == "korvorep/program") return 1
        ra = report_rank_of(substr(a, 10)); rb = report_rank_of(substr(b, 10))
        return ra >= 0 && rb >= 0 && rb < ra
    }
    if (b ~ /^korvolib\//) {
        # Nothing of the system includes the library manager; within it, lowest first.
        if (a !~ /^korvolib\//) return 0
        if (a == "korvolib/program") return 1
        ra = library_rank_of(substr(a, 10)); rb = library_rank_of(substr(b, 10))
        return ra >= 0 && rb >= 0 && rb < ra
    }
    if (a ~ /^korvolib\//) {
        # The platform, the engine, the utilities, the process-variable model and the graphic
        # object classes (which it compiles again in their library form).
        if (b ~ /^platform\// || b ~ /^engine\//) return 1
        return b == "korvo/util" || b == "korvo/model" || b == "korvo/objects"
    }
    if (b == "browser/interface") {
        # The node interface is the one header of the browser its clients include.
        return 1
    }
    if (b == "browser") return a == "browser"
    if (a == "browser" || a == "browser/interface") {
        # The browser component: the platform and nothing else of the system.
        return b ~ /^platform\// || b == "browser/interface"
    }
    if (b ~ /^krepRun\//) {
        # Nothing includes the report launcher; its program includes its sheet.
        return a ~ /^krepRun\//
    }
    if (a ~ /^krepRun\//) {
        # The report launcher: the platform and the utilities every program carries.
        return b ~ /^platform\// || b == "korvo/util"
    }
    if (a ~ /^korvorep\//) {
        # The utilities every program carries, and nothing else of the main program.
        if (b ~ /^platform\// || b ~ /^engine\//) return 1
        return b == "korvo/util"
    }
    if (b == "korvo/resources") return a ~ /^korvo\// || a == "lang"
    if (b == "platform/base") return 1
    if (a ~ /^platform\//) {
        # The resource compiler links the Qt-free resource layer only; of the user-interface
        # layer it reads #define-only headers.
        if (a == "platform/ui/rc") return b == "platform/ui/res" || b == "platform/ui"
        if (a == "platform/ui") return b == "platform/ui/res"
        if (a == "platform/dde") return b == "platform/com"
        # Component libraries carry their registry scripts and type libraries as resources.
        if (a == "platform/com") return b == "platform/ui/res"
        return 0
    }
    if (a ~ /^engine\//) {
        if (b ~ /^korvo\// || b ~ /^engine\/(numset|transp)$/ || b == "engine/evalcore/workbench") return 0
        if (b == "platform/ui" || b == "platform/ui/res") return a == "engine/evalcore/workbench" || a == "engine/numset"
        return 1
    }
    if (a ~ /^korvo\//) {
        if (b ~ /^platform\// || b ~ /^engine\//) return 1
        if (b !~ /^korvo\//) return 0
        la = substr(a, 7); lb = substr(b, 7)
        if (a == "korvo/program" || a == "korvo/setpw") return 1
        # The schema printer of scripts/confdb-pg.sh: the repository and what it uses.
        if (a == "korvo/confdb") return rank_of(lb) >= 0 && rank_of(lb) <= rank_of("repository")
        ra = rank_of(la); rb = rank_of(lb)
        if (ra < 0 || rb < 0) return 0
        return rb < ra
    }
    if (a == "lang") return b == "platform/ui" || b == "platform/ui/res"
    return 1
}
# The user-interface layer, its tests, the window support of the tests (the application entry of
# test programs and the picture reader of pixel checks) and the Qt peers of benchmarks (what Qt itself
# does, which a benchmark compares the system against: QtPeer.cpp, or <Name>QtPeer.cpp where a
# folder has several), and the click sweep over the dialogs of the language libraries, which clicks
# through the windows of the window system as a mouse does.
function qt_allowed(file) {
    return file ~ /^platform\/ui\// || file ~ /^tests\/platform\/ui\// ||
           file == "tests/support/UiTestSetup.cpp" || file == "tests/support/PngPicture.cpp" ||
           file == "tests/lang/DialogClickSweepTest.cpp" ||
           file ~ /^bench\/[^\/]+\/([A-Z][A-Za-z]*)?QtPeer\.cpp$/
}
{
    file = $1; line = $2; target = $3
    if (substr(target, 1, 1) == "<") {
        header = substr(target, 2)
        if (header ~ /^Q[A-Za-z]/ || header ~ /^Qt[A-Za-z]*\//) {
            if (!qt_allowed(file)) {
                printf "%s:%s: Qt header <%s> outside the user-interface layer\n", file, line, header
                bad = 1
            }
        }
        next
    }
    if (target ~ /^platform\/ui\/qt\// && !qt_allowed(file)) {
        printf "%s:%s: \"%s\" is the user-interface layer'"'"'s own Qt side\n", file, line, target
        bad = 1
    }
    from = unit_of(file); to = unit_of(target)
    # The tests of the user-interface layer are one program over the whole layer; they build
    # resource files with the resource compiler.
    if (file ~ /^tests\/platform\/ui\//) {
        from = "platform/ui"
        if (to == "platform/ui/rc")
            next
    }
    # A header under the detail/ folder of a library serves that library and its tests only.
    if (target ~ /(^|\/)detail\// && from != to) {
        printf "%s:%s: \"%s\" belongs to %s alone (its detail/ folder)\n", file, line, target, to
        bad = 1
    }
    from_part = part_of(file); to_part = part_of(target)
    if (from_part != "" && to_part != "" && from_part != to_part) {
        printf "%s:%s: %s may not include %s, the other side of its layer (\"%s\")\n", file, line, from_part, to_part, target
        bad = 1
    }
    if (!allowed(from, to)) {
        printf "%s:%s: %s may not include %s (\"%s\")\n", file, line, from, to, target
        bad = 1
    }
    # Library-level edges of the sources themselves (tests do not make cycles).
    if (file !~ /^tests\// && from != "" && to != "" && from != to && to != "lang" && to != "korvo/resources")
        edges[from SUBSEP to] = file ":" line
}
END {
    # Depth-first search for a circle among the libraries.
    for (e in edges) {
        split(e, pair, SUBSEP)
        next_of[pair[1]] = next_of[pair[1]] " " pair[2]
        nodes[pair[1]] = 1; nodes[pair[2]] = 1
    }
    for (n in nodes) state[n] = 0
    for (n in nodes) if (state[n] == 0) visit(n, n)
    exit bad ? 1 : 0
}
function visit(n, path,    list, count, i, m) {
    state[n] = 1
    count = split(next_of[n], list, " ")
    for (i = 1; i <= count; i++) {
        m = list[i]
        if (m == "") continue
        if (state[m] == 1) {
            printf "libraries include each other in a circle: %s -> %s (%s)\n", path, m, edges[n SUBSEP m]
            bad = 1
        } else if (state[m] == 0) {
            visit(m, path " -> " m)
        }
    }
    state[n] = 2
}
' || includes_bad=1
if [ "$unmapped" -ne 0 ] || [ "$includes_bad" -ne 0 ]; then
    exit 1
fi
