# shellcheck shell=bash disable=SC2034 # the tables are read by the scripts that source this
# The layers' tables (docs/ARCHITECTURE.md, "Layers") and the functions that read them, for
# the two layering checks: scripts/check-layers.sh on the sources, scripts/check-layers-build.sh
# on what the build compiled and linked. Sourced by bash; sets no option of its caller.
# The tools keep their window files beside their logic (the <tool>_ui libraries).
declare -A tool_window=()
for w in tools/orvdiag/frmdiag tools/orvdiag/heldinput tools/orvdiag/qcommlog \
    tools/pimbrel/frmmain tools/pimbrel/frmsetport tools/orvdbtools/frmrestore; do
    tool_window[$w]=1
done

# The top-level folders with a row: the product's (checked by every rule), and the tests',
# benchmarks' and fuzz targets' (checked for the form of their includes only). The engine's
# layers and the tools each have their own row too; a folder none of these know fails.
folders=(engine mainapp announcer setup ticket laterbuild cfgprog tools gen)
test_folders=(tests bench fuzz)
project_folders="engine|mainapp|announcer|setup|ticket|laterbuild|cfgprog|tools|gen|tests|bench|fuzz"
engine_layers="shared vni queue bus db journal reports qman voice ui"
# The database folders: the connection and its work, the ticket journal and its writer,
# the report queries. Only they hold SQL; the announcer includes none of them.
db_folders="db|journal|reports"
tools_with_row="orvdiag pimbrel orvdbtools"

# A window's file (its path with or without the extension): a file of a windows' folder of
# the tables below (a ui/ folder deeper in a logic folder is logic), a tool's window, or a
# program's main.cpp (not a build tool's).
is_window_file() {
    local p=${1%.*}
    case "$p" in
    engine/shared/ui/* | engine/ui/* | mainapp/ui/* | announcer/ui/* | setup/ui/* | ticket/ui/* | \
        cfgprog/ui/* | mainapp/main | laterbuild/main | announcer/main | cfgprog/main)
        return 0
        ;;
    esac
    [[ ($p == tools/*/main && $p != tools/*/*/main) || -n ${tool_window[$p]:-} ]]
}

# The engine layer of a path under engine/ (into `layer`: no subshell, the check runs once
# per include), and the layers it may include.
engine_layer() {
    case "$1" in
    engine/shared/ui/*) layer=shared/ui ;;
    engine/shared/*) layer=shared ;;
    engine/vni/*) layer=vni ;;
    engine/queue/*) layer=queue ;;
    engine/bus/*) layer=bus ;;
    engine/db/*) layer=db ;;
    engine/journal/*) layer=journal ;;
    engine/reports/*) layer=reports ;;
    engine/qman/*) layer=qman ;;
    engine/voice/*) layer=voice ;;
    engine/ui/*) layer=ui ;;
    *) layer=other ;;
    esac
}
declare -A allowed=(
    [shared]="shared"
    [shared/ui]="shared shared/ui"
    [vni]="shared vni"
    [queue]="shared queue"
    [bus]="shared bus"
    [db]="shared vni queue db"
    [journal]="shared vni queue db journal"
    [reports]="shared vni queue db reports"
    [qman]="shared vni queue bus db journal qman"
    [voice]="shared queue qman voice"
    [ui]="shared shared/ui vni queue bus db journal reports qman voice ui"
)

# The folder table of the document: the unit of a path (a library's files, or a program's
# main.cpp, which counts as its program's windows) into `unit`, and the units each may
# include.
folder_unit() {
    local p=$1
    case "$p" in
    engine/shared/ui/*) unit=engine/shared/ui ;;
    engine/shared/*) unit=engine/shared ;;
    engine/ui/*) unit=engine/ui ;;
    engine/*) unit=engine ;;
    mainapp/mainwindowrules.* | mainapp/objectmap.*) unit=objectmap ;;
    mainapp/ui/objectmapview.* | mainapp/ui/unitpicture*) unit=objectmap/ui ;;
    mainapp/ui/* | mainapp/main.cpp) unit=mainapp/ui ;;
    mainapp/*) unit=mainapp ;;
    laterbuild/main.cpp) unit=Orvinsql ;;
    laterbuild/*) unit=laterbuild ;;
    announcer/ui/* | announcer/main.cpp) unit=announcer/ui ;;
    announcer/*) unit=announcer ;;
    setup/ui/*) unit=setup/ui ;;
    setup/*) unit=setup ;;
    ticket/ui/*) unit=ticket/ui ;;
    ticket/*) unit=ticket ;;
    cfgprog/gen/*) unit=cfgprog/gen ;;
    cfgprog/ui/* | cfgprog/main.cpp) unit=cfgprog/ui ;;
    cfgprog/*) unit=cfgprog ;;
    tools/*/*)
        unit=${p#tools/}
        unit=tools/${unit%%/*}
        if is_window_file "$p"; then unit=$unit/ui; fi
        ;;
    gen/*) unit=gen ;;
    tests/* | bench/* | fuzz/*) unit=tests ;;
    *) unit=other ;;
    esac
}
eng="engine/shared engine"
main_ui="$eng engine/shared/ui engine/ui objectmap objectmap/ui mainapp mainapp/ui setup setup/ui ticket ticket/ui"
# The engine's own rows are the layer table above.
declare -A may_include=(
    [objectmap]="$eng objectmap"
    [objectmap/ui]="$eng objectmap objectmap/ui"
    [mainapp]="$eng objectmap mainapp"
    [mainapp/ui]="$main_ui"
    [laterbuild]="$eng laterbuild"
    [Orvinsql]="$main_ui laterbuild"
    [announcer]="engine/shared announcer"
    [announcer/ui]="engine/shared engine/shared/ui announcer announcer/ui"
    [setup]="$eng setup"
    [setup/ui]="$eng engine/shared/ui engine/ui setup setup/ui"
    [ticket]="$eng ticket"
    [ticket/ui]="$eng engine/shared/ui setup ticket ticket/ui"
    [cfgprog]="$eng cfgprog"
    [cfgprog/ui]="$eng engine/shared/ui engine/ui objectmap objectmap/ui setup setup/ui ticket ticket/ui cfgprog cfgprog/ui"
    [cfgprog/gen]="$eng cfgprog/gen"
    [tools/orvdiag]="$eng tools/orvdiag"
    [tools/orvdiag/ui]="$eng engine/shared/ui tools/orvdiag tools/orvdiag/ui"
    [tools/pimbrel]="$eng ticket tools/pimbrel"
    [tools/pimbrel/ui]="$eng engine/shared/ui ticket tools/pimbrel tools/pimbrel/ui"
    [tools/orvdbtools]="$eng setup tools/orvdbtools"
    [tools/orvdbtools/ui]="$eng setup tools/orvdbtools tools/orvdbtools/ui"
    [gen]="$eng gen"
)
# The engine's layers below the database, which use no Qt SQL.
below_db='^engine/(shared|queue|bus|vni)/'

# The folder of a product's file (not a test's) that has no row of the tables, into
# `folder` ("." for a file at the top; empty when its folder has its row).
row_folder() {
    local f=$1 top=. rest known
    folder=""
    [[ $f == */* ]] && top=${f%%/*}
    if [[ " ${folders[*]} " != *" $top "* ]]; then
        folder=$top
    elif [[ $top == engine || $top == tools ]]; then
        rest=${f#*/}
        known=$engine_layers
        [ "$top" = tools ] && known=$tools_with_row
        if [[ $rest != */* ]]; then
            folder=$top
        elif [[ " $known " != *" ${rest%%/*} "* ]]; then
            folder=$top/${rest%%/*}
        fi
    fi
}

# What an engine library may link, by its folder (the folder table above gives the engine
# to the other folders): the link check reads these beside may_include.
declare -A may_link_engine=(
    [engine/shared]="engine/shared"
    [engine/shared/ui]="engine/shared engine/shared/ui"
    [engine]="engine/shared engine"
    [engine/ui]="engine/shared engine/shared/ui engine engine/ui"
)

# The row of each target of the product: a library or program is judged by its row as well
# as by the folder of each of its sources (a window's file listed in a logic library is
# logic there). A target with sources of the product and no row fails.
declare -A target_row=(
    [engine_shared]=engine/shared [engine_shared_ui]=engine/shared/ui [engine]=engine
    [engine_ui]=engine/ui
    [objectmap]=objectmap [objectmap_ui]=objectmap/ui [mainapp]=mainapp [mainapp_ui]=mainapp/ui
    [Orvin]=mainapp/ui [laterbuild]=laterbuild [Orvinsql]=Orvinsql
    [announcer]=announcer [announcer_ui]=announcer/ui [Sonvik]=announcer/ui
    [setup]=setup [setup_ui]=setup/ui [ticket]=ticket [ticket_ui]=ticket/ui
    [cfgprog]=cfgprog [cfgprog_ui]=cfgprog/ui [Orvincfg]=cfgprog/ui [corbasegen]=cfgprog/gen
    [orvdiag]=tools/orvdiag [orvdiag_ui]=tools/orvdiag/ui [Orvdiag]=tools/orvdiag/ui
    [pimbrel]=tools/pimbrel [pimbrel_ui]=tools/pimbrel/ui [Pimbrel]=tools/pimbrel/ui
    [orvdbtools]=tools/orvdbtools [orvdbtools_ui]=tools/orvdbtools/ui
    [Orvdbtools]=tools/orvdbtools/ui
    [vnigen_lib]=gen [vnigen]=gen
)
# A unit of windows: a ui/ row, or the later build's program (its main.cpp is a window).
is_window_unit() {
    [[ $1 == */ui || $1 == Orvinsql ]]
}
# The database clients' own headers (<sqlite3.h>, <libpq-fe.h> and their companions), by
# name: they count as headers of the database layer (engine/db/), so only what may include
# engine/db/ includes them.
db_client_headers='sqlite3|sqlite3ext|libpq-fe|libpq-events'

# The tables and the class of each path read on stdin, for scripts/check-layers-build.pl:
#   MAY <unit> <units it may include>      (and the engine libraries' links)
#   LAYER <layer> <layers it may include>
#   ROW <target> <unit> <engine layer or -> <1 for a unit of windows, else 0>
#   PATH <path> <unit> <engine layer or -> <1 for a window's file, else 0> <folder with no row or ->
print_classes() {
    local key p window
    for key in "${!target_row[@]}"; do
        p=${target_row[$key]}
        layer=-
        [[ $p == engine/* ]] && engine_layer "$p/"
        window=0
        is_window_unit "$p" && window=1
        printf 'ROW\t%s\t%s\t%s\t%s\n' "$key" "$p" "$layer" "$window"
    done
    for key in "${!may_include[@]}"; do printf 'MAY\t%s\t%s\n' "$key" "${may_include[$key]}"; done
    for key in "${!may_link_engine[@]}"; do printf 'MAY\t%s\t%s\n' "$key" "${may_link_engine[$key]}"; done
    for key in "${!allowed[@]}"; do printf 'LAYER\t%s\t%s\n' "$key" "${allowed[$key]}"; done
    while IFS= read -r p; do
        folder_unit "$p"
        layer=-
        [[ $p == engine/* ]] && engine_layer "$p"
        window=0
        is_window_file "$p" && window=1
        folder=""
        [[ $p =~ ^(tests|bench|fuzz)/ ]] || row_folder "$p"
        printf 'PATH\t%s\t%s\t%s\t%s\t%s\n' "$p" "$unit" "$layer" "$window" "${folder:--}"
    done
}
