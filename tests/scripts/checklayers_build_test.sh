#!/usr/bin/env bash
# The layering check of the built tree (scripts/check-layers-build.sh) on a small CMake
# project in the checkout's layout: built clean, the check passes; built again with one
# violation planted of each way tried of leading the compiler or the linker past the
# sources' rules (a table of cases), the check fails and names each one's file, include or
# link and rule; touched after that build (a .ui, a CMake file, a new target), the tree is
# refused as not built.
#   tests/scripts/checklayers_build_test.sh <source root> <C++ compiler> <Qt6_DIR>
set -euo pipefail
src=$1
compiler=$2
qt_dir=$3
check=$src/scripts/check-layers-build.sh

tree=$(mktemp -d)
outside=$(mktemp -d)
trap 'rm -rf "$tree" "$outside"' EXIT
outside=$(cd "$outside" && pwd -P)
printf 'int kOutside;\n' >"$outside/extras.h"
plant() { # path, then its lines
    local path=$tree/$1
    shift
    mkdir -p "$(dirname "$path")"
    printf '%s\n' "$@" >"$path"
}

# The clean project: a window library per folder beside its logic, each linking and
# including what its row allows; the database layer uses Qt SQL and SQLite's header, the
# windows Qt Widgets, the setup window's .ui holds a custom widget from the engine's windows
# (its row's), the main window has a form of its own.
# shellcheck disable=SC2016 # CMake's own ${...}
plant CMakeLists.txt 'cmake_minimum_required(VERSION 3.25)' 'project(Scratch LANGUAGES CXX)' \
    'set(CMAKE_CXX_STANDARD 20)' 'set(CMAKE_EXPORT_COMPILE_COMMANDS ON)' 'set(CMAKE_AUTOUIC ON)' \
    'find_package(Qt6 REQUIRED COMPONENTS Core Widgets Sql OpenGLWidgets)' \
    'add_library(engine STATIC engine/queue/ring.cpp engine/db/database.cpp engine/vni/univni.cpp' \
    '    engine/bus/bus.cpp)' \
    'target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})' \
    'target_link_libraries(engine PUBLIC Qt6::Core Qt6::Sql)' \
    'add_library(engine_ui STATIC engine/ui/frmtest.cpp)' \
    'target_link_libraries(engine_ui PUBLIC engine Qt6::Widgets)' \
    'add_library(setup STATIC setup/queuesetup.cpp)' \
    'target_link_libraries(setup PUBLIC engine)' \
    'add_library(setup_ui STATIC setup/ui/frmqueue.cpp)' \
    'target_link_libraries(setup_ui PUBLIC setup engine_ui Qt6::Widgets)' \
    'add_library(ticket STATIC ticket/forms/layout.cpp)' \
    'target_link_libraries(ticket PUBLIC engine)' \
    'add_library(mainapp_ui STATIC mainapp/ui/frmmain.cpp)' \
    'target_link_libraries(mainapp_ui PUBLIC setup_ui ticket)' \
    'add_library(announcer STATIC announcer/callqueue.cpp)' \
    'target_link_libraries(announcer PUBLIC Qt6::Core)' \
    'include(plants.cmake OPTIONAL)'
plant engine/queue/ring.h '#pragma once' 'struct Ring { int size; };'
plant engine/queue/ring.cpp '#include "engine/queue/ring.h"'
plant engine/db/database.h '#pragma once' '#include "engine/queue/ring.h"'
plant engine/db/database.cpp '#include "engine/db/database.h"' '#include <QtSql/qsqlquery.h>' \
    '#include <sqlite3.h>'
plant engine/vni/univni.cpp 'int univni;'
plant engine/bus/bus.cpp 'int bus;'
plant engine/ui/frmtest.h '#pragma once' '#include <QtWidgets/QWidget>' \
    'class FrmTest : public QWidget { public: using QWidget::QWidget; };'
plant engine/ui/frmtest.cpp '#include "engine/ui/frmtest.h"'
plant setup/queuesetup.h '#pragma once' '#include "engine/db/database.h"'
plant setup/queuesetup.cpp '#include "setup/queuesetup.h"'
plant setup/ui/frmqueue.cpp '#include "setup/queuesetup.h"' '#include "ui_frmqueue.h"'
ui_file() { # the custom widget's class and header
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<ui version="4.0">' \
        ' <class>frmQueue</class>' ' <widget class="QWidget" name="frmQueue">' \
        "  <widget class=\"$1\" name=\"part\"/>" ' </widget>' ' <customwidgets>' \
        "  <customwidget><class>$1</class><extends>QWidget</extends><header>$2</header></customwidget>" \
        ' </customwidgets>' ' <resources/>' ' <connections/>' '</ui>' >"$tree/setup/ui/frmqueue.ui"
}
ui_file FrmTest engine/ui/frmtest.h
form_file() { # a plain form: its path
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<ui version="4.0">' ' <class>frmMain</class>' \
        ' <widget class="QWidget" name="frmMain"/>' ' <resources/>' ' <connections/>' '</ui>' >"$tree/$1"
}
form_file mainapp/ui/frmmain.ui
plant ticket/forms/layout.h '#pragma once' 'struct Layout { int rows; };'
plant ticket/forms/layout.cpp '#include "ticket/forms/layout.h"'
plant mainapp/ui/frmmain.h '#pragma once' '#include <QtWidgets/QWidget>' \
    'class FrmMain : public QWidget { public: using QWidget::QWidget; };'
plant mainapp/ui/frmmain.cpp '#include "mainapp/ui/frmmain.h"' '#include "setup/queuesetup.h"' \
    '#include "ui_frmmain.h"'
plant announcer/callqueue.cpp 'int calls;'
plant mainapp/ui/menunames.h '#pragma once' 'inline const char *kMenuFile = "File";'

# Built twice: uic writes a ui header while Ninja runs, so the first build after a .ui edit
# leaves the objects that include it to the next (the check refuses such a tree).
# The compiler cache, where the machine has it, as the project's build uses it: it writes
# the depfile's paths relative to the build folder.
launcher=()
command -v ccache >/dev/null &&
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$tree;CCACHE_NOHASHDIR=true;ccache")
build() {
    if ! { cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
        "-DCMAKE_CXX_COMPILER=$compiler" "-DQt6_DIR=$qt_dir" &&
        cmake --build "$tree/build" -j 2 && cmake --build "$tree/build" -j 2; } >"$tree/cmake.log" 2>&1; then
        cat "$tree/cmake.log"
        echo "The scratch project did not build"
        exit 1
    fi
}
build
if ! out=$(bash "$check" --root "$tree" "$tree/build" 2>&1); then
    echo "The clean project was refused:"
    echo "$out"
    exit 1
fi

# Each case: its lines (a file planted, or a line added to plants.cmake), then the line
# the check must print: its file, its rule and the include or link it names.
plant plants.cmake '# The planted violations.'
cases=(
    # A routine Designer edit: the setup window's custom widget is the main program's
    # window, and uic writes its include into ui_frmqueue.h.
    "ui:FrmMain mainapp/ui/frmmain.h|setup/ui/frmqueue.ui: setup/ui may not include mainapp/ui: mainapp/ui/frmmain.h"
    # A header configure_file makes from a .h.in.
    "file:engine/queue/ringsizes.h.in:#include \"engine/db/database.h\"|engine/queue/ringsizes.h.in: engine/queue includes a layer above it: engine/db/database.h"
    "file:engine/queue/ringsizes.cpp:#include \"engine/queue/ringsizes.h\"|"
    "cmake:configure_file(engine/queue/ringsizes.h.in engine/queue/ringsizes.h)|"
    "cmake:target_sources(engine PRIVATE engine/queue/ringsizes.cpp)|"
    # An include folder reaching into another layer, and a bare include.
    "cmake:target_include_directories(engine PRIVATE \${CMAKE_SOURCE_DIR}/engine/db)|"
    "file:engine/queue/halltables.cpp:#include \"database.h\"|engine/queue/halltables.cpp: engine/queue includes a layer above it: engine/db/database.h"
    "cmake:target_sources(engine PRIVATE engine/queue/halltables.cpp)|"
    # A header forced on every object of a target, and a precompiled header.
    "cmake:target_compile_options(setup PRIVATE -include \${CMAKE_SOURCE_DIR}/mainapp/ui/menunames.h)|setup/queuesetup.cpp: logic includes a window: mainapp/ui/menunames.h (-include mainapp/ui/menunames.h on the compile line"
    "cmake:target_precompile_headers(ticket PRIVATE <QtWidgets/QWidget>)|CMakeLists.txt: logic includes a widget header: <QtWidgets/QWidget> (through the build's CMakeFiles/ticket.dir/cmake_pch.hxx"
    # Sources of other endings, and a .def compiled as C++.
    "file:engine/bus/bus.CPP:#include \"engine/db/database.h\"|engine/bus/bus.CPP: engine/bus includes a layer above it: engine/db/database.h"
    "file:setup/tiles.c++:#include \"ticket/forms/layout.h\"|setup/tiles.c++: setup may not include ticket: ticket/forms/layout.h"
    "file:ticket/forms/shapes.def:#include \"setup/queuesetup.h\"|ticket/forms/shapes.def: ticket may not include setup: setup/queuesetup.h"
    "cmake:target_sources(engine PRIVATE engine/bus/bus.CPP)|"
    "cmake:target_sources(setup PRIVATE setup/tiles.c++)|"
    "cmake:set_source_files_properties(ticket/forms/shapes.def PROPERTIES LANGUAGE CXX)|"
    "cmake:target_sources(ticket PRIVATE ticket/forms/shapes.def)|"
    # An include folder outside the checkout.
    "cmake:target_include_directories(setup PRIVATE $outside)|"
    "file:setup/extras.cpp:#include \"extras.h\"|setup/extras.cpp: an include outside the checkout: $outside/extras.h"
    "cmake:target_sources(setup PRIVATE setup/extras.cpp)|"
    # #import, and Qt SQL's lower-case header below the database.
    "file:engine/vni/vnitables.cpp:#import <QtWidgets/QLabel>|engine/vni/vnitables.cpp: logic includes a widget header: <QtWidgets/QLabel>"
    "file:engine/vni/vniquery.cpp:#include <qsqlquery.h>|engine/vni/vniquery.cpp: engine/vni uses Qt SQL: <QtSql/qsqlquery.h>"
    "cmake:target_sources(engine PRIVATE engine/vni/vnitables.cpp engine/vni/vniquery.cpp)|"
    # Links: the engine with the widgets, a setup library with the main program's windows,
    # the announcer with the database.
    "cmake:target_link_libraries(engine PUBLIC Qt6::Widgets)|CMakeLists.txt: logic links a widget module: target engine links Qt6::Widgets"
    "cmake:target_link_libraries(setup PRIVATE mainapp_ui)|CMakeLists.txt: logic links a window library: target setup links mainapp_ui"
    "cmake:target_link_libraries(setup_ui PRIVATE mainapp_ui)|CMakeLists.txt: setup/ui may not link mainapp/ui: target setup_ui links mainapp_ui"
    "cmake:target_link_libraries(announcer PRIVATE Qt6::Sql)|CMakeLists.txt: the announcer links the database: target announcer links Qt6::Sql"
    # A tool's window listed in its logic library, with the widgets linked: judged by the
    # library's row as well as by its own folder.
    "file:tools/orvdiag/frmdiag.cpp:#include <QtWidgets/qtwidgetsglobal.h>|tools/orvdiag/frmdiag.cpp: logic includes a widget header: <QtWidgets/qtwidgetsglobal.h> (compiled into CMakeFiles/orvdiag.dir/tools/orvdiag/frmdiag.cpp.o, by target orvdiag of row tools/orvdiag)"
    "cmake:add_library(orvdiag STATIC tools/orvdiag/frmdiag.cpp)|"
    "cmake:target_link_libraries(orvdiag PUBLIC engine Qt6::Widgets)|CMakeLists.txt: logic links a widget module: target orvdiag links Qt6::Widgets"
    # The configuration program's window reads the main program's form of the same name.
    "form:cfgprog/ui/frmmain.ui|"
    "file:cfgprog/ui/frmmain.cpp:#include \"ui_frmmain.h\"|cfgprog/ui/frmmain.cpp: cfgprog/ui may not include mainapp/ui: mainapp/ui/frmmain.ui (ui_frmmain.h)"
    "cmake:add_library(cfgprog_ui STATIC cfgprog/ui/frmmain.cpp)|"
    "cmake:target_link_libraries(cfgprog_ui PRIVATE engine_ui Qt6::Widgets)|"
    "cmake:set_source_files_properties(cfgprog/ui/frmmain.cpp PROPERTIES SKIP_AUTOUIC ON)|"
    "cmake:target_include_directories(cfgprog_ui PRIVATE \${CMAKE_BINARY_DIR}/mainapp_ui_autogen/include)|"
    "cmake:add_dependencies(cfgprog_ui mainapp_ui_autogen)|"
    # INTERFACE libraries that carry the widgets or a window library.
    "cmake:add_library(widgetparts INTERFACE)|"
    "cmake:target_link_libraries(widgetparts INTERFACE Qt6::Widgets)|"
    "cmake:target_link_libraries(ticket PRIVATE widgetparts)|CMakeLists.txt: logic links a widget module: target ticket links widgetparts (which brings Qt6::Widgets)"
    "cmake:add_library(mainwindows INTERFACE)|"
    "cmake:target_link_libraries(mainwindows INTERFACE mainapp_ui)|"
    "cmake:target_link_libraries(announcer PRIVATE mainwindows)|CMakeLists.txt: logic links a window library: target announcer links mainwindows (which brings mainapp_ui)"
    # The widgets by their file, by a bare name, and through a module that brings them.
    "cmake:get_target_property(widgets_file Qt6::Widgets LOCATION)|"
    "cmake:target_link_libraries(setup PRIVATE \${widgets_file})|CMakeLists.txt: logic links a widget module: target setup links /"
    "cmake:target_link_libraries(announcer PRIVATE Qt6Widgets)|CMakeLists.txt: logic links a widget module: target announcer links Qt6Widgets"
    "cmake:target_link_libraries(engine PRIVATE Qt6::OpenGLWidgets)|CMakeLists.txt: logic links a widget module: target engine links Qt6::OpenGLWidgets (which brings "
    # The widgets through an imported target of another name: judged by its location.
    "cmake:add_library(widgetsbyname SHARED IMPORTED)|"
    "cmake:set_target_properties(widgetsbyname PROPERTIES IMPORTED_LOCATION \${widgets_file})|"
    "cmake:target_link_libraries(ticket PRIVATE widgetsbyname)|CMakeLists.txt: logic links a widget module: target ticket links widgetsbyname"
    # The engine's windows by their archive: its path, -l<name>, TARGET_FILE, an imported
    # library at that file (an archive needs no library, so the file stands for its target).
    "cmake:target_link_libraries(setup PRIVATE \${CMAKE_BINARY_DIR}/libengine_ui.a)|CMakeLists.txt: logic links a window library: target setup links $tree/build/libengine_ui.a (which brings engine_ui)"
    "cmake:target_link_libraries(engine PRIVATE -lengine_ui)|CMakeLists.txt: logic links a window library: target engine links -lengine_ui (which brings engine_ui)"
    "cmake:target_link_libraries(announcer PRIVATE \$<TARGET_FILE:engine_ui>)|CMakeLists.txt: logic links a window library: target announcer links $tree/build/libengine_ui.a (which brings engine_ui)"
    "cmake:add_library(windowsfile STATIC IMPORTED)|"
    "cmake:set_property(TARGET windowsfile PROPERTY IMPORTED_LOCATION \${CMAKE_BINARY_DIR}/libengine_ui.a)|"
    "cmake:target_link_libraries(ticket PRIVATE windowsfile)|CMakeLists.txt: logic links a window library: target ticket links windowsfile (which brings engine_ui)"
    # A setup header copied into the engine's build folder (configure_file, file(COPY))
    # counts as the setup header.
    "file:setup/hallsetup.h:int kHallSetup;|"
    "cmake:configure_file(setup/hallsetup.h engine/queue/hallsetup.h COPYONLY)|"
    "file:engine/queue/ringsetup.cpp:#include \"engine/queue/hallsetup.h\"|engine/queue/ringsetup.cpp: engine includes a layer above it: setup/hallsetup.h (configured into the build's engine/queue/hallsetup.h)"
    "cmake:target_sources(engine PRIVATE engine/queue/ringsetup.cpp)|"
    "cmake:file(COPY setup/hallsetup.h DESTINATION engine/bus)|"
    "file:engine/bus/bussetup.cpp:#include \"engine/bus/hallsetup.h\"|engine/bus/bussetup.cpp: engine includes a layer above it: setup/hallsetup.h (configured into the build's engine/bus/hallsetup.h)"
    "cmake:target_sources(engine PRIVATE engine/bus/bussetup.cpp)|"
    # A copy made by a function of the top folder's, called in a folder of its own: its
    # relative paths are that folder's.
    "cmake:function(hall_copy_header from to)|"
    "cmake:configure_file(\${from} \${to} COPYONLY)|"
    "cmake:endfunction()|"
    "file:ticket/forms/CMakeLists.txt:hall_copy_header(../../setup/queuesetup.h formsetup.h)|"
    "cmake:add_subdirectory(ticket/forms)|"
    "file:ticket/forms/formsetup.cpp:#include \"ticket/forms/formsetup.h\"|ticket/forms/formsetup.cpp: ticket may not include setup: setup/queuesetup.h (configured into the build's ticket/forms/formsetup.h)"
    "cmake:target_sources(ticket PRIVATE ticket/forms/formsetup.cpp)|"
    # The database clients' headers below the database.
    "file:engine/bus/busstore.cpp:#include <sqlite3.h>|engine/bus/busstore.cpp: engine/bus includes a layer above it: <sqlite3.h>"
    "file:engine/queue/ringstore.cpp:#include <postgresql/libpq-fe.h>|engine/queue/ringstore.cpp: engine/queue includes a layer above it: <libpq-fe.h>"
    "cmake:target_sources(engine PRIVATE engine/bus/busstore.cpp engine/queue/ringstore.cpp)|"
    # CMake's commands in any case: it reads them case-blind.
    "cmake:CONFIGURE_FILE(setup/hallsetup.h engine/vni/hallsetup.h COPYONLY)|"
    "file:engine/vni/vnisetup.cpp:#include \"engine/vni/hallsetup.h\"|engine/vni/vnisetup.cpp: engine includes a layer above it: setup/hallsetup.h (configured into the build's engine/vni/hallsetup.h)"
    "cmake:target_sources(engine PRIVATE engine/vni/vnisetup.cpp)|"
    "cmake:add_library(widgetsupper SHARED IMPORTED)|"
    "cmake:SET_TARGET_PROPERTIES(widgetsupper PROPERTIES IMPORTED_LOCATION \${widgets_file})|"
    "cmake:target_link_libraries(announcer PRIVATE widgetsupper)|CMakeLists.txt: logic links a widget module: target announcer links widgetsupper"
    "cmake:add_library(windowsmixed STATIC IMPORTED)|"
    "cmake:Set_Property(TARGET windowsmixed PROPERTY IMPORTED_LOCATION \${CMAKE_BINARY_DIR}/libengine_ui.a)|"
    "cmake:target_link_libraries(orvdiag PRIVATE windowsmixed)|CMakeLists.txt: logic links a window library: target orvdiag links windowsmixed (which brings engine_ui)"
    # An alias of a product library is that library: linked by it, and linking (the setup
    # library's links above are its own).
    "cmake:add_library(hall::setup ALIAS setup)|"
    "cmake:target_link_libraries(announcer PRIVATE hall::setup)|CMakeLists.txt: announcer may not link setup: target announcer links setup"
    # A folder copied with its files, into a folder of its name and, its path ending in "/",
    # into the destination itself.
    "file:setup/names/queuenames.h:int kQueueNames;|"
    "cmake:file(COPY setup/names DESTINATION engine/db)|"
    "file:engine/db/dbnames.cpp:#include \"engine/db/names/queuenames.h\"|engine/db/dbnames.cpp: engine includes a layer above it: setup/names/queuenames.h (configured into the build's engine/db/names/queuenames.h)"
    "cmake:target_sources(engine PRIVATE engine/db/dbnames.cpp)|"
    "cmake:file(COPY setup/names/ DESTINATION ticket/forms/names FILES_MATCHING PATTERN \"*.h\")|"
    "file:ticket/forms/names.cpp:#include \"ticket/forms/names/queuenames.h\"|ticket/forms/names.cpp: ticket may not include setup: setup/names/queuenames.h (configured into the build's ticket/forms/names/queuenames.h)"
    "cmake:target_sources(ticket PRIVATE ticket/forms/names.cpp)|"
    # A hard link file(CREATE_LINK) makes (in a folder configure_file made above).
    "cmake:file(CREATE_LINK \${CMAKE_SOURCE_DIR}/setup/hallsetup.h \${CMAKE_BINARY_DIR}/engine/queue/linkedsetup.h)|"
    "file:engine/queue/ringlinked.cpp:#include \"engine/queue/linkedsetup.h\"|engine/queue/ringlinked.cpp: engine includes a layer above it: setup/hallsetup.h (configured into the build's engine/queue/linkedsetup.h)"
    "cmake:target_sources(engine PRIVATE engine/queue/ringlinked.cpp)|"
    # The engine's windows by -l:<file>, by the library name of an imported target, and by
    # an object of theirs: linked by its path, named as a source, imported.
    "cmake:target_link_libraries(ticket PRIVATE -l:libengine_ui.a)|CMakeLists.txt: logic links a window library: target ticket links -l:libengine_ui.a (which brings engine_ui)"
    "cmake:add_library(windowsbylibname INTERFACE IMPORTED)|"
    "cmake:set_target_properties(windowsbylibname PROPERTIES IMPORTED_LIBNAME engine_ui)|"
    "cmake:target_link_libraries(setup PRIVATE windowsbylibname)|CMakeLists.txt: logic links a window library: target setup links windowsbylibname (which brings engine_ui)"
    "cmake:set(window_object \${CMAKE_BINARY_DIR}/CMakeFiles/engine_ui.dir/engine/ui/frmtest.cpp.o)|"
    "cmake:target_link_libraries(engine PRIVATE \${window_object})|CMakeLists.txt: logic links a window library: target engine links $tree/build/CMakeFiles/engine_ui.dir/engine/ui/frmtest.cpp.o (which brings engine_ui)"
    "cmake:set_source_files_properties(\${window_object} PROPERTIES GENERATED ON EXTERNAL_OBJECT ON)|"
    "cmake:target_sources(announcer PRIVATE \${window_object})|CMakeLists.txt: logic links a window library: target announcer links $tree/build/CMakeFiles/engine_ui.dir/engine/ui/frmtest.cpp.o (which brings engine_ui)"
    "file:engine/ui/frmclients.cpp:int clients;|"
    "cmake:target_sources(engine_ui PRIVATE engine/ui/frmclients.cpp)|"
    "cmake:add_library(windowobjects OBJECT IMPORTED)|"
    "cmake:set_property(TARGET windowobjects PROPERTY IMPORTED_OBJECTS \${CMAKE_BINARY_DIR}/CMakeFiles/engine_ui.dir/engine/ui/frmclients.cpp.o)|"
    "cmake:target_link_libraries(orvdiag PRIVATE windowobjects)|CMakeLists.txt: logic links a window library: target orvdiag links $tree/build/CMakeFiles/engine_ui.dir/engine/ui/frmclients.cpp.o (which brings engine_ui)"
)
for c in "${cases[@]}"; do
    what=${c%%|*}
    case "$what" in
    ui:*)
        read -r class header <<<"${what#ui:}"
        ui_file "$class" "$header"
        ;;
    file:*)
        what=${what#file:}
        plant "${what%%:*}" "${what#*:}"
        ;;
    form:*) form_file "${what#form:}" ;;
    cmake:*) printf '%s\n' "${what#cmake:}" >>"$tree/plants.cmake" ;;
    esac
done
build
failed=0
if out=$(bash "$check" --root "$tree" "$tree/build" 2>&1); then
    echo "The project with the planted violations passed:"
    failed=1
fi
for c in "${cases[@]}"; do
    expected=${c#*|}
    [ -n "$expected" ] || continue
    if [[ $out != *"$expected"* ]]; then
        echo "NOT CAUGHT (expected '$expected'): ${c%%|*}"
        failed=1
    fi
done
[ $failed -eq 0 ] || echo "The check's report:"$'\n'"$out"

# A tree the last build does not match is refused, not judged: after a .ui edit (uic has
# its form to read again) and after a CMake edit (not configured since).
stale() { # what was edited, then the words the refusal must hold (each)
    local rc=0 words
    out=$(bash "$check" --root "$tree" "$tree/build" 2>&1) || rc=$?
    for words in "${@:2}"; do
        if [ $rc -ne 2 ] || [[ $out != *"$words"* ]]; then
            echo "NOT REFUSED after $1 (exit $rc):"$'\n'"$out"
            failed=1
            return
        fi
    done
}
touch "$tree/setup/ui/frmqueue.ui"
stale "a .ui edit" "setup_ui_autogen/timestamp"$'\n'"check-layers-build: $tree/build has objects to build again"
cmake --build "$tree/build" -j 2 >"$tree/cmake.log" 2>&1 || { cat "$tree/cmake.log"; exit 1; }
touch "$tree/plants.cmake"
stale "a CMake edit" "$tree/plants.cmake"$'\n'"check-layers-build: $tree/build is not configured since"
# A target configured and never built (without uic, whose step would be to run as well):
# its objects are to build, not objects without lists.
plant setup/more.cpp 'int more;'
printf '%s\n' 'add_library(setupmore STATIC setup/more.cpp)' \
    'set_target_properties(setupmore PROPERTIES AUTOUIC OFF)' >>"$tree/plants.cmake"
cmake -S "$tree" -B "$tree/build" >"$tree/cmake.log" 2>&1 || { cat "$tree/cmake.log"; exit 1; }
stale "a new target never built" "CMakeFiles/setupmore.dir/setup/more.cpp.o" \
    "check-layers-build: $tree/build has objects to build again"
exit $failed
