#!/usr/bin/env perl
# The judge of scripts/check-layers-build.sh: the include and link rules of the layers on
# what a configured and built tree compiled and linked.
#   check-layers-build.pl paths <root> <build> <deps> <objects> <graph> <commands>
#       prints the checkout paths the judgement needs classed, one a line
#   check-layers-build.pl judge <root> <build> <deps> <objects> <graph> <commands> <classes>
#       prints one line per broken rule ("<where>: <rule>: <what>") and exits 1 on one
# <deps> is `ninja -t deps` (each object and the files the compiler's depfile listed, the
# source first), <objects> the objects the build compiles (`ninja -t targets all`, its
# compile rules), <graph> the target graph (`cmake --graphviz`), <commands>
# compile_commands.json, <classes> what scripts/check-layers-rules.sh print_classes says.
use strict;
use warnings FATAL => 'all';
use Cwd qw(realpath);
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

# The .ui files of the checkout by name, for the generated ui_<name>.h.
my %ui_files;
sub find_ui {
    my ($dir) = @_;
    opendir(my $dh, "$root/$dir") or return;
    for my $e (readdir $dh) {
        next if $e =~ /^\./;
        my $rel = $dir eq "" ? $e : "$dir/$e";
        next if "$root/$rel" eq $build || $rel =~ m{^build(?:-asan)?$};
        if (-d "$root/$rel" && !-l "$root/$rel") { find_ui($rel) }
        elsif ($e =~ /\.ui$/) { push @{ $ui_files{$e} }, $rel }
    }
}
find_ui("");
# The files cmake read while it configured the tree (configure_file's inputs among them).
my @cmake_inputs = map { s/^\Q$root\E\///r } grep { index($_, "$root/") == 0 }
    (slurp("$build/build.ninja") =~ /^build build\.ninja[^\n]*?: RERUN_CMAKE \|(.*?)$/ms
        ? split(/\s+/, $1 =~ s/\$\n//gr) : ());

# The system include folders the compile lines name (-isystem: Qt's, wherever it lies).
my @system_dirs = map { m{/$} ? $_ : "$_/" } keys %{ { map { $_ => 1 }
    slurp($commands_file) =~ /\s-isystem\s+(\/\S+)/g } };
# A file the compiler read, as the judgement sees it: [kind, path, shown]
#   F a file of the checkout (path from the root), or a generated one mapped to its source
#   U a ui_<name>.h made by uic (path: its .ui file)
#   Q a header of a Qt module the rules name (path: the module)
#   O a file outside the checkout, its build tree, /usr, /opt and the system folders
#   G the build's own glue (moc, rcc, precompiled header): its includes are listed besides
#   S a system file
my %node;
sub node_of {
    my ($dep, $source_dir) = @_;
    my $key = "$dep\0" . ($source_dir // "");
    return $node{$key} //= do {
        my $real = realpath($dep) // $dep;
        if (index($real, "$build/") == 0) {
            my $rel = substr($real, length($build) + 1);
            if ($rel =~ m{_autogen/include[^/]*/(ui_([^/]+)\.h)$}) {
                my ($gen, $ui) = ($1, "$2.ui");
                my @all = @{ $ui_files{$ui} // [] };
                my ($beside) = grep { defined $source_dir && m{^\Q$source_dir\E/[^/]+$} } @all;
                my $path = $beside // $all[0] // $rel;
                ["U", $path, "$path ($gen)"];
            } elsif ($rel =~ m{(?:_autogen/|(?:^|/)CMakeFiles/)}) {
                ["G", $rel, $rel];
            } else {
                my ($in) = grep { -f "$root/$_" } ("$rel.in", "$rel.cmake");
                my $base = $rel =~ s{^.*/}{}r;
                ($in) = grep { m{(?:^|/)\Q$base\E\.(?:in|cmake)$} } @cmake_inputs unless $in;
                $in ? ["F", $in, "$in (configured into the build's $rel)"] : ["F", $rel, "the build's $rel"];
            }
        } elsif (index($real, "$root/") == 0) {
            my $rel = substr($real, length($root) + 1);
            ["F", $rel, $rel];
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
        my $source = node_of(source_of($object, $list));
        my $dir = $source->[1] =~ m{^(.*)/} ? $1 : "";
        for my $dep (@$list) {
            my $n = node_of($dep, $dir);
            print "$n->[1]\n" if ($n->[0] eq "F" || $n->[0] eq "U") && !$seen{ $n->[1] }++;
        }
    }
    exit 0;
}

# The classes of the paths, and the tables, each closed under its own rows: the build's
# lists hold what an include's include reached too.
my (%class, %may, %layers);
for (split /\n/, slurp($classes_file)) {
    my @f = split /\t/;
    if ($f[0] eq "PATH") { $class{ $f[1] } = { path => $f[1], unit => $f[2], layer => $f[3],
        window => $f[4], norow => $f[5] } }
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

my $failures = 0;
my %said;
sub fail {
    my ($where, $rule, $what) = @_;
    return if $said{"$where\0$rule\0$what"}++;
    print "$where: $rule: $what\n";
    $failures++;
}

# The rule a file of class $c breaks by reaching node $n, or undef.
my $below_db = qr{^engine/(shared|queue|bus|vni)/};
sub broken {
    my ($c, $n) = @_;
    my ($kind, $path) = @$n;
    my $from = $c->{path};
    return "an include outside the checkout" if $kind eq "O";
    if (!$c->{window}) {
        return "logic includes a widget header" if $kind eq "Q" && $path ne "QtSql";
        return "logic includes a window"
            if $kind eq "U" || ($kind eq "F" && $class{$path} && $class{$path}{window});
    }
    if ($kind eq "Q") {
        return undef if $path ne "QtSql";
        return "engine/$1 uses Qt SQL" if $from =~ $below_db;
        return "the announcer includes the database" if $from =~ m{^announcer/};
        return undef;
    }
    return undef unless $kind eq "F" || $kind eq "U";
    my $to = $class{$path} or return undef;
    if ($from =~ m{^engine/}) {
        return "engine includes a layer above it" if $path !~ m{^engine/};
        my ($l, $m) = ($c->{layer}, $to->{layer});
        return undef unless $layers{$l} && !$layers{$l}{$m};
        return $l eq "queue" && $m eq "bus" ? "a record includes the wire" : "engine/$l includes a layer above it";
    }
    if ($from =~ m{^announcer/} && $path =~ m{^engine/}) {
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
    my ($list, $i, $forced, $dir) = @_;
    my $name = $list->[$i] =~ s{^.*/}{}r;
    for (my $j = $i - 1; $j >= 0; $j--) {
        my $n = node_of($list->[$j], $dir);
        next if $n->[0] eq "S" || $n->[0] eq "Q";
        my $text = $text{ $list->[$j] } //= slurp($list->[$j]);
        return $n if $text =~ /^[ \t]*(?:#|%:)[ \t]*(?:include|import|include_next)[ \t]*[<"](?:[^">\n]*\/)?\Q$name\E[">]/m;
    }
    my $real = realpath($list->[$i]) // "";
    return ["-", "-include " . node_of($list->[$i], $dir)->[2]]
        if grep { (realpath($_) // "") eq $real } @$forced;
    return undef;
}


# Every object of every target: its source, or for a source the build generated (moc,
# rcc, a precompiled header), the classes of its target's own sources; it may reach what
# one of them may.
my (%target_classes, %target_cmake);
my ($judged, $links) = (0, 0);
for my $object (@objects) {
    my $list = $deps{$object} or next;
    my $n = node_of(source_of($object, $list));
    next unless $n->[0] eq "F" && $class{ $n->[1] };
    my $t = target_of($object);
    $target_classes{$t}{ $n->[1] } = $class{ $n->[1] };
    $target_cmake{$t} = cmake_file_of($object);
}
for my $object (@objects) {
    my $list = $deps{$object};
    if (!$list || !@$list) {
        fail($object, "an object with no dependency list of the build", "build the tree first");
        next;
    }
    my $source = node_of(source_of($object, $list));
    my $dir = $source->[1] =~ m{^(.*)/} ? $1 : "";
    my @classes;
    my $t = target_of($object);
    if ($source->[0] eq "F" && $class{ $source->[1] }) {
        next if $source->[1] =~ $tests;
        @classes = ($class{ $source->[1] });
        my $norow = $classes[0]{norow};
        if ($norow ne "-") {
            fail($norow eq "." ? $source->[1] : "$norow/", "a folder with no row of the layers' tables",
                $source->[1]);
        }
    } else {
        @classes = grep { $_->{path} !~ $tests } values %{ $target_classes{$t} // {} };
    }
    next unless @classes;
    $judged++;
    my (%rule_seen, %broken_by);
    for my $i (0 .. $#$list) {
        my $n = node_of($list->[$i], $dir);
        next if $n->[0] eq "S" || $n->[0] eq "G" || "@$n[0,1]" eq "@$source[0,1]";
        my @rules = map { broken($_, $n) } @classes;
        next if grep { !defined } @rules;
        my $rule = $rules[0];
        next if $rule_seen{"$rule\0$n->[0]$n->[1]"}++;
        # Named by the file whose directive made the include (a .ui or .in for what the
        # build made of it), or for the build's glue and -include by its target's file.
        my $by = includer($list, $i, $forced{$object} // [], $dir) // ["-", ""];
        # What a file reached only because another broke the rule is that one's line.
        $broken_by{ $n->[1] } = 1;
        next if $by->[0] ne "-" && $broken_by{ $by->[1] };
        my $glue = $by->[0] eq "G" || ($by->[0] eq "-" && $source->[0] ne "F");
        my $where = $glue ? $target_cmake{$t} : $by->[0] ne "-" ? $by->[1] : $source->[1];
        my $how = $by->[0] eq "G" ? "through the build's $by->[1], "
            : $by->[0] eq "-" && $by->[1] ne "" ? "$by->[1] on the compile line, " : "";
        fail($where, $rule, "$n->[2] (${how}compiled into $object)");
    }
}

# The links: each edge of the target graph from a target of the product's sources.
my (%label, %library, @edges);
for (split /\n/, slurp($graph_file)) {
    # An executable (shape egg) is no link: the graph draws add_dependencies and the
    # code generators (Qt6::moc) as edges too; a custom target (box) neither.
    if (/^\s*"(node\d+)" \[ label = "([^"]*)", shape = (\w+)/) {
        my ($node, $name, $shape) = ($1, $2, $3);
        ($label{$node}, $library{$node}) = ($name, $shape !~ /^(?:egg|box)$/);
    }
    elsif (/^\s*"(node\d+)" -> "(node\d+)"/) { push @edges, [$1, $2] }
}
my $widgets = qr/^Qt[0-9]*::(?:Widgets|Charts|PrintSupport)(?:Private)?$/;
my $database = qr/^(?:Qt[0-9]*::Sql(?:Private)?|pq|sqlite3|.*(?:sqlite|SQLITE|libpq|LIBPQ|PostgreSQL).*)$/;
for my $edge (@edges) {
    next unless $library{ $edge->[1] };
    my ($t, $l) = map { $label{$_} // "" } @$edge;
    my @from = grep { $_->{path} !~ $tests } values %{ $target_classes{$t} // {} };
    next unless @from;
    $links++;
    my $where = $target_cmake{$t};
    my $what = "target $t links $l";
    my $logic = !grep { $_->{window} } @from;
    if ($l =~ $widgets) {
        fail($where, "logic links a widget module", $what) if $logic;
    } elsif ($l =~ $database) {
        if (!grep { $_->{path} !~ $below_db } @from) {
            fail($where, "$1 uses Qt SQL", $what) if $from[0]{path} =~ m{^(engine/[^/]+)/};
        } elsif (grep { $_->{path} =~ m{^announcer/} } @from) {
            fail($where, "the announcer links the database", $what);
        }
    } elsif (my $to = $target_classes{$l}) {
        my @to = grep { $_->{path} !~ $tests } values %$to;
        if ($logic && grep { $_->{window} } @to) {
            fail($where, "logic links a window library", $what);
            next;
        }
        my %units = map { $_->{unit} => 1 } @from;
        for my $v (sort { $a cmp $b } map { $_->{unit} } values %$to) {
            next if grep { $_ eq $v || ($may{$_} && $may{$_}{$v}) } keys %units;
            my ($u) = sort keys %units;
            fail($where, "$u may not link $v", $what);
            last;
        }
    }
}
# A tree whose lists this script could not read must not pass as one that keeps the rules.
fail($build, "no object of the product judged", "its dependency lists were not read") unless $judged;
print "judged $judged objects of the product and $links links of its targets\n";
exit($failures ? 1 : 0);
