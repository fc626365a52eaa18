#!/usr/bin/env perl
# The judge of scripts/check-layers-build.sh: the include and link rules of the layers on
# what a configured and built tree compiled and linked.
#   check-layers-build.pl paths <root> <build> <deps> <objects> <graph> <commands>
#       prints the checkout paths the judgement needs classed, one a line
#   check-layers-build.pl judge <root> <build> <deps> <objects> <graph> <commands> <classes>
#       prints one line per broken rule ("<where>: <rule>: <what>") and exits 1 on one
# <deps> is `ninja -t deps` (each object and the files the compiler's depfile listed, the
# source first), <objects> the objects the build compiles and the files it links
# (`ninja -t targets all`, its compile and link rules; the judge asks `ninja -t query` what
# each link takes), <graph> the target graph (`cmake --graphviz`), <commands>
# compile_commands.json, <classes> what scripts/check-layers-rules.sh print_classes says.
# The environment gives HALL_DB_CLIENT_HEADERS (the rules' db_client_headers), HALL_LINKER
# (the compiler that links, asked where a library named bare lies) and HALL_CMAKE_TRACE
# (the trace of the configure run that wrote <graph>).
use strict;
use warnings FATAL => "all";
use Cwd qw(realpath);
use File::Find qw(find);
use JSON::PP;

my ($mode, $root, $build, $deps_file, $objects_file, $graph_file, $commands_file,
    $classes_file) = @ARGV;
$root = realpath($root);
$build = realpath($build);
my $tests = qr{^(?:tests|bench|fuzz)/};

sub slurp {
    my ($path) = @_;
    open(my $fh, "<", $path) or return "";
    local $/;
    my $text = <$fh>;
    close $fh;
    return $text;
}

# The .ui files each target's uic read, by name: <target>_autogen/deps lists them with
# their full paths (a ui_<name>.h in that target's include folder is made from the one
# <name>.ui it lists, wherever another program keeps a form of the same name).
my %autogen_ui;
sub autogen_ui {
    my ($dir) = @_;
    return $autogen_ui{$dir} //= do {
        my %ui;
        for my $f (split /(?:\s|\\\n)+/, slurp("$build/$dir/deps")) {
            next unless $f =~ m{([^/]+\.ui)$};
            my $name = $1;
            my $real = realpath($f) // next;
            $ui{$name} //= substr($real, length($root) + 1) if index($real, "$root/") == 0;
        }
        \%ui;
    };
}
my $db_client = $ENV{HALL_DB_CLIENT_HEADERS} // "sqlite3|sqlite3ext|libpq-fe|libpq-events";
$db_client = qr{/((?:$db_client)\.h)$};
# What the configure run's trace (HALL_CMAKE_TRACE: cmake --trace-expand, json-v1, every
# CMake file read) recorded, its commands in any case as CMake reads them: the input of each
# file configure_file made (by its path in the build tree, whatever its name or options;
# file(COPY_FILE) and file(CREATE_LINK) alike, and file(COPY) and file(INSTALL) of files and
# folders, each file of a folder by its place under the destination), the location of each
# imported target (IMPORTED_LOCATION and its per-configuration forms) and the library names
# an imported INTERFACE target stands for (IMPORTED_LIBNAME and its forms). A relative path
# is from the folder of the CMakeLists.txt that runs the command, whatever function or
# included file the command is in: the nearest CMakeLists.txt down the run's stack (the
# trace's global_frame; its "frame" counts from 1 again in each folder, and tells nothing
# when add_subdirectory returns), in the checkout or, for the output, its twin in the build
# tree. Not read: a copy a process makes (execute_process, a custom command) and a
# hard link made by other means than file(CREATE_LINK).
my (%configured, %imported, %libname, %linked_objects);
{
    my @stack;
    open(my $fh, "<", $ENV{HALL_CMAKE_TRACE} // "") or die "check-layers-build: no trace of the configure run\n";
    my $json = JSON::PP->new;
    # The keywords of file(COPY) and file(INSTALL): the files are the words before the first
    # and after FILES.
    my $copy_keyword = qr/^(?:DESTINATION|FILES|RENAME|TYPE|PATTERN|REGEX|EXCLUDE|FILES_MATCHING|
        PERMISSIONS|FILE_PERMISSIONS|DIRECTORY_PERMISSIONS|USE_SOURCE_PERMISSIONS|
        NO_SOURCE_PERMISSIONS|FOLLOW_SYMLINK_CHAIN|OPTIONAL|MESSAGE_(?:ALWAYS|LAZY|NEVER)|
        COMPONENTS|CONFIGURATIONS)$/x;
    my $property = sub {    # target => [values] of each property of the imported targets
        my ($targets, $key, @values) = @_;
        my $to = $key =~ /^IMPORTED_LOCATION(?:_\w+)?$/ ? \%imported
            : $key =~ /^IMPORTED_LIBNAME(?:_\w+)?$/ ? \%libname : return;
        push @{ $to->{$_} }, @values for @$targets;
    };
    while (my $line = <$fh>) {
        my ($file, $frame) = $line =~ /"file":"((?:[^"\\]|\\.)*)","frame":\d+,"global_frame":(\d+)/
            or next;
        $#stack = $frame - 1;
        $stack[$frame] = $file;
        next unless $line =~ /"cmd":"(?i:configure_file|file|set_target_properties|set_property|
            target_link_libraries)"/x;
        my $entry = eval { $json->decode($line) } or next;
        my $cmd = lc $entry->{cmd};
        my @args = @{ $entry->{args} // [] };
        my ($lists) = grep { defined && m{/CMakeLists\.txt$} } reverse @stack;
        my $dir = ($lists // "$root/CMakeLists.txt") =~ s{/[^/]*$}{}r;
        my $bin = index("$dir/", "$root/") == 0 ? $build . substr($dir, length $root) : $build;
        my $from = sub { $_[0] =~ m{^/} ? $_[0] : "$dir/$_[0]" };
        my $into = sub { $_[0] =~ m{^/} ? $_[0] : "$bin/$_[0]" };
        # A file of the build tree made from $in.
        my $made = sub {
            my ($in, $out) = @_;
            my $real = realpath($out) // $out;
            $configured{$real} = realpath($in) // $in if index($real, "$build/") == 0 && -f $in;
        };
        if ($cmd eq "configure_file") {
            next unless @args >= 2;
            my ($in, $out) = ($from->($args[0]), $into->($args[1]));
            $out .= "/" . ($in =~ s{^.*/}{}r) if -d $out;
            $made->($in, $out);
        } elsif ($cmd eq "file" && @args >= 3 && $args[0] =~ /^(?:COPY_FILE|CREATE_LINK)$/) {
            $made->($from->($args[1]), $into->($args[2]));
        } elsif ($cmd eq "file" && @args && $args[0] =~ /^(?:COPY|INSTALL)$/) {
            # file(COPY|INSTALL <files and folders>... DESTINATION <folder> ...): a folder is
            # copied with its files, into a folder of its name unless its path ends in "/".
            my (@files, %value);
            my $doing = "files";
            for my $word (@args[1 .. $#args]) {
                if ($word =~ $copy_keyword) { $doing = $word }
                elsif ($doing eq "files") { push @files, $word }
                else { $value{$doing} //= $word }
            }
            next unless defined $value{DESTINATION};
            my $to = $into->($value{DESTINATION});
            for my $f (@files) {
                my $in = $from->($f) =~ s{(.)/+$}{$1}r;
                if (-d $in) {
                    my $base = $f =~ m{/$} ? $to : "$to/" . ($in =~ s{^.*/}{}r);
                    find({ no_chdir => 1, wanted => sub {
                        $made->($_, $base . substr($_, length $in)) if -f $_;
                    } }, $in);
                } else {
                    $made->($in, "$to/" . ($value{RENAME} // $in =~ s{^.*/}{}r));
                }
            }
        } elsif ($cmd eq "set_target_properties") {
            my @targets;
            push @targets, shift @args while @args && $args[0] ne "PROPERTIES";
            shift @args;
            while (my ($key, $value) = splice(@args, 0, 2)) {
                $property->(\@targets, $key, $value) if defined $value;
            }
        } elsif ($cmd eq "target_link_libraries" && @args) {
            # An object of the build tree named as a link: a static library's archive does
            # not take it and the graph does not draw it once the file is a known source.
            my $t = shift @args;
            push @{ $linked_objects{$t} }, grep { m{^/} } @args;
        } elsif ($cmd eq "set_property" && @args && $args[0] eq "TARGET") {
            my ($at) = grep { $args[$_] eq "PROPERTY" } 0 .. $#args;
            next unless defined $at && defined $args[$at + 1];
            my @targets = grep { !/^(?:APPEND|APPEND_STRING)$/ } @args[1 .. $at - 1];
            $property->(\@targets, @args[$at + 1 .. $#args]);
        }
    }
}

# The system include folders the compile lines name (-isystem: Qt's, wherever it lies).
my @system_dirs = map { m{/$} ? $_ : "$_/" } keys %{ { map { $_ => 1 }
    slurp($commands_file) =~ /\s-isystem\s+(\/\S+)/g } };
# A file the compiler read, as the judgement sees it: [kind, path, shown]
#   F a file of the checkout (path from the root), or a generated one mapped to its source
#   U a ui_<name>.h made by uic (path: the .ui file its target's uic read)
#   N a ui_<name>.h made from no .ui of the checkout its target's uic lists
#   D a database client's own header (path: engine/db/, the layer it counts in)
#   Q a header of a Qt module the rules name (path: the module)
#   O a file outside the checkout, its build tree, /usr, /opt and the system folders
#   G the build's own glue (moc, rcc, precompiled header): its includes are listed besides
#   S a system file
my (%node, %configuring);
sub node_of {
    my ($dep) = @_;
    return $node{$dep} //= do {
        my $real = realpath($dep) // $dep;
        if (index($real, "$build/") == 0) {
            my $rel = substr($real, length($build) + 1);
            if ($rel =~ m{^(.*_autogen)/include[^/]*/(ui_([^/]+)\.h)$}) {
                my ($gen, $path) = ($2, autogen_ui($1)->{"$3.ui"});
                defined $path ? ["U", $path, "$path ($gen)"] : ["N", $rel, "the build's $rel"];
            } elsif ($rel =~ m{(?:_autogen/|(?:^|/)CMakeFiles/)}) {
                ["G", $rel, $rel];
            } elsif (defined $configured{$real} && !$configuring{$real}) {
                # Counted as its input, wherever that lies (a copy of a copy as the first).
                local $configuring{$real} = 1;
                my $n = node_of($configured{$real});
                $n->[0] eq "G" ? ["F", $rel, "the build's $rel"]
                    : [$n->[0], $n->[1], "$n->[2] (configured into the build's $rel)"];
            } else {
                ["F", $rel, "the build's $rel"];
            }
        } elsif (index($real, "$root/") == 0) {
            my $rel = substr($real, length($root) + 1);
            ["F", $rel, $rel];
        } elsif ($real =~ $db_client) {
            ["D", "engine/db/", "<$1>"];
        } elsif ($real =~ m{/(Qt(?:Widgets|Charts|PrintSupport|Sql))/(?:.*/)?([^/]+)$}) {
            ["Q", $1, "<$1/$2>"];
        } elsif ($real =~ m{^/(?:usr|opt)/} || grep { index($real, $_) == 0 } @system_dirs) {
            ["S", $real, $real];
        } else {
            ["O", $real, $real];
        }
    };
}

# The objects the build compiles, and the files each one's depfile listed.
my @objects = map { /^(\S+?): \S*COMPILER__/ ? $1 : () } split /\n/, slurp($objects_file);
my (%deps, $current);
for (split /\n/, slurp($deps_file)) {
    if (/^(\S.*?): #deps/) { $current = $1; $deps{$current} = [] }
    # A path the compiler cache wrote relative (CCACHE_BASEDIR) is from the build folder.
    elsif (/^\s+(\S.*)$/ && defined $current) {
        my $dep = $1;
        push @{ $deps{$current} }, $dep =~ m{^/} ? $dep : "$build/$dep";
    }
}
# Each object's source and the -include files of its compile line (a depfile need not
# list the source first: clang lists a precompiled header's files before it).
my (%source_of, %forced);
for my $entry (@{ JSON::PP->new->decode(slurp($commands_file) || "[]") }) {
    my ($object) = ($entry->{command} // "") =~ /\s-o\s+(\S+)/ or next;
    my $in = sub { $_[0] =~ m{^/} ? $_[0] : "$entry->{directory}/$_[0]" };
    $source_of{$object} = $in->($entry->{file});
    $forced{$object} = [map { $in->($_) } $entry->{command} =~ /\s-include\s+(\S+)/g];
}
sub source_of { my ($object, $list) = @_; return $source_of{$object} // $list->[0] }
sub target_of { return $_[0] =~ m{(?:^|/)CMakeFiles/([^/]+)\.dir/} ? $1 : "" }
sub cmake_file_of { return $_[0] =~ m{^(.*?/)?CMakeFiles/} ? ($1 // "") . "CMakeLists.txt" : "" }

if ($mode eq "paths") {
    my %seen;
    for my $object (@objects) {
        my $list = $deps{$object} or next;
        for my $dep (@$list) {
            my $n = node_of($dep);
            print "$n->[1]\n" if ($n->[0] eq "F" || $n->[0] eq "U") && !$seen{ $n->[1] }++;
        }
    }
    exit 0;
}

# The classes of the paths and of the targets' rows, and the tables, each closed under its
# own rows: the build's lists hold what an include's include reached too. A class: its
# unit, engine layer (or -), whether it is a window's, its area (the engine, the announcer
# or another folder) and, below the database, its engine layer.
my $below_db = qr{^engine/(shared(?:/ui)?|queue|bus|vni)(?:/|$)};
my (%class, %row, %may, %layers);
sub area_of { return $_[0] =~ m{^(engine|announcer)(?:/|$)} ? $1 : "other" }
for (split /\n/, slurp($classes_file)) {
    my @f = split /\t/;
    if ($f[0] eq "PATH") {
        my ($below) = $f[1] =~ m{^engine/(shared|queue|bus|vni)/};
        $class{ $f[1] } = { path => $f[1], unit => $f[2], layer => $f[3], window => $f[4],
            norow => $f[5], area => area_of($f[1]), below => $below ? "engine/$below" : "" };
    } elsif ($f[0] eq "ROW") {
        $row{ $f[1] } = { path => "", target => $f[1], unit => $f[2], layer => $f[3],
            window => $f[4], area => area_of($f[2]), below => $f[2] =~ $below_db ? $f[2] : "" };
    }
    elsif ($f[0] eq "MAY") { $may{ $f[1] } = { map { $_ => 1 } split ' ', $f[2] // "" } }
    elsif ($f[0] eq "LAYER") { $layers{ $f[1] } = { map { $_ => 1 } split ' ', $f[2] // "" } }
}
for my $table (\%may, \%layers) {
    for my $key (keys %$table) {
        my @todo = keys %{ $table->{$key} };
        while (defined(my $k = shift @todo)) {
            for my $more (keys %{ $table->{$k} // {} }) {
                push @todo, $more unless $table->{$key}{$more}++;
            }
        }
    }
}
# A database client's header is the database layer's.
my $db_layer = { path => "engine/db/", unit => "engine", layer => "db", window => 0 };

my $failures = 0;
my %said;
sub fail {
    my ($where, $rule, $what) = @_;
    return if $said{"$where\0$rule\0$what"}++;
    print "$where: $rule: $what\n";
    $failures++;
}

# The rule a file or target of class $c breaks by reaching node $n, or undef.
sub broken {
    my ($c, $n) = @_;
    my ($kind, $path) = @$n;
    return "an include outside the checkout" if $kind eq "O";
    return "a generated form from no .ui of the checkout" if $kind eq "N";
    if (!$c->{window}) {
        return "logic includes a widget header" if $kind eq "Q" && $path ne "QtSql";
        return "logic includes a window"
            if $kind eq "U" || ($kind eq "F" && $class{$path} && $class{$path}{window});
    }
    if ($kind eq "Q") {
        return undef if $path ne "QtSql";
        return "$c->{below} uses Qt SQL" if $c->{below};
        return "the announcer includes the database" if $c->{area} eq "announcer";
        return undef;
    }
    return undef unless $kind eq "F" || $kind eq "U" || $kind eq "D";
    my $to = $kind eq "D" ? $db_layer : $class{$path} or return undef;
    if ($c->{area} eq "engine") {
        return "engine includes a layer above it" if $path !~ m{^engine/};
        my ($l, $m) = ($c->{layer}, $to->{layer});
        return undef unless $layers{$l} && !$layers{$l}{$m};
        return $l eq "queue" && $m eq "bus" ? "a record includes the wire" : "engine/$l includes a layer above it";
    }
    if ($c->{area} eq "announcer" && $path =~ m{^engine/}) {
        return "the announcer includes the database" if $path =~ m{^engine/(?:db|journal|reports)/};
        return $path =~ m{^engine/shared/} ? undef : "the announcer includes an engine layer";
    }
    return "$c->{unit} may not include $to->{unit}"
        if $path =~ m{^(?:engine|mainapp|announcer|setup|ticket|laterbuild|cfgprog|tools|gen|tests|bench|fuzz)/}
        && $may{ $c->{unit} } && !$may{ $c->{unit} }{ $to->{unit} };
    return undef;
}

# The file that included the dependency at $i of $list (the depfile lists the files in the
# order the compiler opened them, so it is an earlier one whose directive names it), or the
# compile line's -include that named it.
my %text;
sub includer {
    my ($list, $i, $forced) = @_;
    my $name = $list->[$i] =~ s{^.*/}{}r;
    for (my $j = $i - 1; $j >= 0; $j--) {
        my $n = node_of($list->[$j]);
        next if $n->[0] eq "S" || $n->[0] eq "Q" || $n->[0] eq "D";
        my $text = $text{ $list->[$j] } //= slurp($list->[$j]);
        return $n if $text =~ /^[ \t]*(?:#|%:)[ \t]*(?:include|import|include_next)[ \t]*[<"](?:[^">\n]*\/)?\Q$name\E[">]/m;
    }
    my $real = realpath($list->[$i]) // "";
    return ["-", "-include " . node_of($list->[$i])->[2]]
        if grep { (realpath($_) // "") eq $real } @$forced;
    return undef;
}

# The targets: the classes of each one's own sources, its row, its CMakeLists.txt. A target
# with sources of the product and none of the tests' has its row.
my (%target_classes, %target_tests, %target_cmake);
my ($judged, $links) = (0, 0);
for my $object (@objects) {
    my $list = $deps{$object} or next;
    my $n = node_of(source_of($object, $list));
    next unless $n->[0] eq "F" && $class{ $n->[1] };
    my $t = target_of($object);
    if ($n->[1] =~ $tests) { $target_tests{$t} = 1 } else { $target_classes{$t}{ $n->[1] } = $class{ $n->[1] } }
    $target_cmake{$t} = cmake_file_of($object);
}
for my $t (sort keys %target_classes) {
    # The object library qt_add_resources makes for a target (<target>_resources_<n>) is
    # that target's.
    $row{$t} //= $row{$1} if $t =~ /^(.+)_resources_\d+$/ && $row{$1};
    next if $row{$t} || $target_tests{$t};
    fail($target_cmake{$t}, "a target with no row of the layers' tables", "target $t");
}

# Every object of every target: judged by its source's class and by its target's row (each
# must allow what it reached); one of a source the build generated (moc, rcc, a precompiled
# header) by its target's row alone.
for my $object (@objects) {
    my $list = $deps{$object};
    if (!$list || !@$list) {
        fail($object, "an object with no dependency list of the build", "build the tree first");
        next;
    }
    my $source = node_of(source_of($object, $list));
    my $t = target_of($object);
    my @classes;
    if ($source->[0] eq "F" && $class{ $source->[1] }) {
        next if $source->[1] =~ $tests;
        @classes = ($class{ $source->[1] });
        my $norow = $classes[0]{norow};
        if ($norow ne "-") {
            fail($norow eq "." ? $source->[1] : "$norow/", "a folder with no row of the layers' tables",
                $source->[1]);
        }
    }
    push @classes, $row{$t} if $row{$t};
    next unless @classes;
    $judged++;
    my (%rule_seen, %broken_by);
    for my $i (0 .. $#$list) {
        my $n = node_of($list->[$i]);
        next if $n->[0] eq "S" || $n->[0] eq "G" || "@$n[0,1]" eq "@$source[0,1]";
        my ($c) = grep { defined broken($_, $n) } @classes or next;
        my $rule = broken($c, $n);
        next if $rule_seen{"$rule\0$n->[0]$n->[1]"}++;
        # Named by the file whose directive made the include (a .ui or .in for what the
        # build made of it), or for the build's glue and -include by its target's file.
        my $by = includer($list, $i, $forced{$object} // []) // ["-", ""];
        # What a file reached only because another broke the rule is that one's line.
        $broken_by{ $n->[1] } = 1;
        next if $by->[0] ne "-" && $broken_by{ $by->[1] };
        my $glue = $by->[0] eq "G" || ($by->[0] eq "-" && $source->[0] ne "F");
        my $where = $glue ? $target_cmake{$t} : $by->[0] ne "-" ? $by->[1] : $source->[1];
        my $how = $by->[0] eq "G" ? "through the build's $by->[1], "
            : $by->[0] eq "-" && $by->[1] ne "" ? "$by->[1] on the compile line, " : "";
        my $whose = $c->{target} ? ", by target $t of row $c->{unit}" : "";
        fail($where, $rule, "$n->[2] (${how}compiled into $object$whose)");
    }
}

# The links: each edge of the target graph from a target with its row, read through what
# it resolves to, and each object of another target of the build its link or archive takes
# (an object named as a source, or an imported object library's). A library of the product
# with its row is judged by its row, and so is a file the build makes for it (a path,
# -l<name>, -l:<file>, an imported target at it or named by it, an object compiled for it);
# anything else (an INTERFACE or imported target, a file, a bare name) by what it brings:
# the targets it links in turn and the libraries its file needs (ELF DT_NEEDED).
my (%label, %library, %out, %node_named);
for (split /\n/, slurp($graph_file)) {
    # An executable (shape egg) is no link: the graph draws add_dependencies and the
    # code generators (Qt6::moc) as edges too; a custom target (box) neither. A target's
    # label lists its aliases after its name ("setup\n(hall::setup)"): a link to an alias
    # is one to its target.
    if (/^\s*"(node\d+)" \[ label = "([^"]*)", shape = (\w+)/) {
        my ($node, $name, $shape) = ($1, $2, $3);
        $name =~ s/\\n.*//;
        ($label{$node}, $library{$node}) = ($name, $shape !~ /^(?:egg|box)$/);
        $node_named{$name} = $node;
    }
    elsif (/^\s*"(node\d+)" -> "(node\d+)"/) { push @{ $out{$1} }, $2 }
}
my %search;
my @search_dirs = do {
    my $linker = $ENV{HALL_LINKER} // "c++";
    my ($line) = grep { /^libraries: =/ } split /\n/, `"$linker" -print-search-dirs 2>/dev/null`;
    grep { -d } map { realpath($_) // () } split /:/, ($line // "") =~ s/^libraries: =//r;
};
push @search_dirs, grep { -d } qw(/usr/local/lib /usr/lib /lib);
sub find_library {
    my ($name, @dirs) = @_;
    for my $d (@dirs, @search_dirs) {
        return realpath("$d/$name") if -e "$d/$name";
    }
    return undef;
}
# The build's own libraries by their file (each library rule of the build names its target),
# so a link by path, -l<name> or $<TARGET_FILE> reaches the target that makes the file; and
# each target's link or archive rule.
my (%made_by, %made_named, %link_rule);
for (split /\n/, slurp($objects_file)) {
    my ($out, $kind, $t) =
        /^(\S+?): \w+_(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)_LINKER__(.+)_[^_]*$/ or next;
    $link_rule{$out} = $t;
    next if $kind eq "EXECUTABLE";
    my $file = realpath("$build/$out") // "$build/$out";
    $made_by{$file} = $t;
    $made_named{ $out =~ s{^.*/}{}r } = $file;
}
my %made_target = map { $_ => 1 } values %made_by;
# The target of the build that makes a file: a library by its file, an object of the build
# tree by its target's object folder (CMakeFiles/<target>.dir/; qt_add_resources' objects,
# <target>_resources_<n>, are their target's).
sub maker {
    my ($file) = @_;
    return $made_by{$file} if $made_by{$file};
    return undef unless index($file, "$build/") == 0;
    my $t = target_of(substr($file, length($build) + 1));
    $t = $1 if $t =~ /^(.+)_resources_\d+$/ && ($row{$1} || $node_named{$1});
    return $t ne "" && ($row{$t} || $node_named{$t}) ? $t : undef;
}
# The library files a link item stands for: an imported target's location or the library
# names it stands for, a path, -l<name>, -l:<file> or a bare name (one of the build's
# libraries first), Qt's targets by their module's library.
sub files_of {
    my ($l) = @_;
    return map { realpath($_) // $_ } @{ $imported{$l} } if $imported{$l};
    return map { item_files($_) } @{ $libname{$l} } if $libname{$l};
    return item_files($l);
}
sub item_files {
    my ($l) = @_;
    return realpath($l) // $l if $l =~ m{^/};
    if ($l =~ /^-l:(.+)$/) {
        my $file = $made_named{$1} // find_library($1);
        return defined $file ? ($file) : ();
    }
    my ($bare) = $l =~ /^-l(.+)$/ ? ($1) : $l =~ /^Qt\d*::(\w+?)(?:Private)?$/ ? ("Qt6$1")
        : $l =~ /^([\w.+-]+)$/ ? ($1) : ();
    return () unless defined $bare;
    my $file = $made_named{$bare} // $made_named{"lib$bare.so"} // $made_named{"lib$bare.a"}
        // find_library("lib$bare.so") // find_library("lib$bare.a");
    return defined $file ? ($file) : ();
}
my %needed;
sub needed_closure {
    my ($file, $seen) = @_;
    return if $seen->{$file}++;
    my $dir = $file =~ s{/[^/]*$}{}r;
    $needed{$file} //= [map { find_library($_, $dir) // () }
        `readelf -d "$file" 2>/dev/null` =~ /\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g];
    needed_closure($_, $seen) for @{ $needed{$file} };
}
my $widget_lib = qr{^(?:libQt\d*(Widgets|Charts|PrintSupport)\.so|Qt\d*::(Widgets|Charts|PrintSupport)(?:Private)?$)};
my $database_lib = qr{^(?:libQt\d*Sql\.so|libsqlite3\.so|libpq\.so|Qt\d*::Sql(?:Private)?$|pq$|sqlite3$)};
# What a graph node brings: [kind, what] with kind "window" (a target of the product with
# its row: what), "widgets" or "database" (a module or library: what).
my %brings;
sub brings {
    my ($node, $visiting) = @_;
    return @{ $brings{$node} } if $brings{$node};
    return () if $visiting->{$node}++;
    my $l = $label{$node} // "";
    my @items;
    if ($row{$l}) {
        @items = (["row", $l]);
    } else {
        # The item's own name or file is the item; the libraries its file needs are named.
        # A file the build makes is its target (whose own links its node draws).
        my @own = $made_target{$l} ? () : files_of($l);
        for my $t (grep { defined } map { maker($_) } @own) {
            push @items, $row{$t} ? ["row", $t] : $node_named{$t} ? brings($node_named{$t}, $visiting) : ();
        }
        @own = grep { !maker($_) && -e $_ } @own;
        my %files;
        needed_closure($_, \%files) for @own;
        delete @files{@own};
        for my $kind (["widgets", $widget_lib], ["database", $database_lib]) {
            push @items, [$kind->[0], $l] if grep { $_ =~ $kind->[1] } $l, map { s{^.*/}{}r } @own;
            push @items, map { [$kind->[0], $_] } grep { $_ =~ $kind->[1] } map { s{^.*/}{}r } sort keys %files;
        }
        push @items, brings($_, $visiting) for grep { $library{$_} } @{ $out{$node} // [] };
    }
    $brings{$node} = \@items;
    return @items;
}
# The objects of another target of the build a target's link or archive rule takes (its
# inputs, `ninja -t query`) or its target_link_libraries names by path: each is a link of
# its own unless the graph draws it, or the target links that target already. Its own
# (explicit) inputs and what it names are its own links: the graph must show that target
# among its links, directly or through libraries without a row, as the links are read. An
# executable's or shared library's implicit inputs ("| ") are the objects its links bring
# (qt_add_resources' objects of a library it links through others): any path of the graph
# will do, each library on it being judged for its own links.
{
    my %reach;
    my $reaches = sub {
        my ($from, $to, $through_rows) = @_;
        my $seen = $reach{"$from\0$through_rows"} //= do {
            my %seen;
            my @todo = ($from);
            while (defined(my $n = shift @todo)) {
                next if $n ne $from && $row{ $label{$n} } && !$through_rows;
                push @todo, grep { $library{$_} && !$seen{$_}++ } @{ $out{$n} // [] };
            }
            \%seen;
        };
        return $seen->{$to};
    };
    open(my $q, "-|", "ninja", "-C", $build, "-t", "query", sort keys %link_rule)
        or die "check-layers-build: ninja -t query: $!\n";
    my @taken = map { my $t = $_; map { [$t, $_, 0] } @{ $linked_objects{$t} } } sort keys %linked_objects;
    my ($t, $reading) = ("", 0);
    while (my $line = <$q>) {
        if ($line =~ /^(\S.*):$/) { ($t, $reading) = ($link_rule{$1} // "", 0) }
        elsif ($line =~ /^  (\w+):/) { $reading = $1 eq "input" }
        # Explicit and implicit inputs ("| "; an executable's link takes objects there),
        # not the order-only ones ("|| ").
        elsif ($reading && $line =~ /^    (\| )?([^|\s].*)$/) { push @taken, [$t, "$build/$2", defined $1] }
    }
    close $q or die "check-layers-build: ninja -t query failed\n";
    for (@taken) {
        my ($t, $file, $implicit) = ($_->[0], realpath($_->[1]) // $_->[1], $_->[2]);
        my $owner = maker($file);
        my $from = $node_named{$t};
        next unless defined $owner && $owner ne $t && defined $from && !$made_by{$file};
        next if grep { $label{$_} =~ m{^/} && (realpath($label{$_}) // "") eq $file } @{ $out{$from} };
        next if $node_named{$owner} && $reaches->($from, $node_named{$owner}, $implicit);
        my $node = "object $file";
        ($label{$node}, $library{$node}) = ($file, 1);
        push @{ $out{$from} }, $node;
    }
}
for my $from (sort keys %out) {
    my $t = $label{$from};
    my $r = $row{$t} or next;
    my @sources = values %{ $target_classes{$t} // {} };
    next unless @sources;
    my $where = $target_cmake{$t};
    my $logic = !$r->{window} || !grep { $_->{window} } @sources;
    my $below = $r->{below} || ((grep { !$_->{below} } @sources) ? "" : $sources[0]{below});
    for my $to (grep { $library{$_} } @{ $out{$from} }) {
        $links++;
        my $l = $label{$to};
        my %said_here;
        for my $item (brings($to, {})) {
            my ($kind, $what) = @$item;
            my $link = "target $t links $l" . ($what ne $l ? " (which brings $what)" : "");
            next if $said_here{"$kind\0$what"}++;
            if ($kind eq "widgets") {
                fail($where, "logic links a widget module", $link) if $logic;
            } elsif ($kind eq "database") {
                if ($below) { fail($where, "$below links the database", $link) }
                elsif ($r->{area} eq "announcer" || grep { $_->{area} eq "announcer" } @sources) {
                    fail($where, "the announcer links the database", $link);
                }
            } else {
                my $w = $row{$what};
                if ($logic && $w->{window}) {
                    fail($where, "logic links a window library", $link);
                } elsif ($w->{unit} ne $r->{unit} && !($may{ $r->{unit} } && $may{ $r->{unit} }{ $w->{unit} })) {
                    fail($where, "$r->{unit} may not link $w->{unit}", $link);
                }
            }
        }
    }
}
# A tree whose lists this script could not read must not pass as one that keeps the rules.
fail($build, "no object of the product judged", "its dependency lists were not read") unless $judged;
print "judged $judged objects of the product and $links links of its targets\n";
exit($failures ? 1 : 0);
