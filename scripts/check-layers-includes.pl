#!/usr/bin/env perl
# The reader of include directives for scripts/check-layers.sh, run in the checkout's root
# on the sources found by name.
# The include directives (#include, #include_next, #import) of the sources and of every
# file they include, read as the preprocessor reads them: a backslash-newline joins two
# lines and a comment is one blank (so "#/**/include" and a directive split over lines are
# found), "%:" is "#", and a string, raw string or comment that holds "#include" is no
# directive. Each include is resolved as a compiler whose one include folder is the root
# finds it: a quoted one beside the including file (the folder it was reached by), then at
# the root; an angle one at the root (the folders a target adds, -include and precompiled
# headers are scripts/check-layers-build.sh's). Links are resolved: a file is known by the
# path of the file it reaches, and a file an include reaches in the checkout is read in its
# turn, whatever its name. Printed, tab-separated:
#   FILE <path>                        a file read (each once)
#   OUT <path> <reached>               a source that is a link out of the checkout
#   INC <file> <line> <kind> <found> <target> <written> <text>
# kind is ", < or m (a macro); found is 1 (a file of the checkout: target is its path from
# the root), 2 (a file outside it: target is its absolute path) or 0 (no file: target is the
# name as written, its "." and ".." steps taken, from the root or for "./" and "../" from
# the including file's folder; a path that leaves the checkout keeps its leading "..").
use strict;
use warnings;
use Cwd qw(realpath);
my $root = realpath(".");
sub inside {    # a real path as a path from the root, or undef outside the checkout
    my ($real) = @_;
    return undef unless defined $real;
    return substr($real, length($root) + 1) if index($real, "$root/") == 0;
    return undef;
}
sub normalize {
    my @out;
    for my $seg (split m{/}, $_[0]) {
        next if $seg eq "" || $seg eq ".";
        if ($seg eq ".." && @out && $out[-1] ne "..") { pop @out } else { push @out, $seg }
    }
    return join("/", @out);
}
sub folder { my ($p) = @_; return $p =~ m{^(.*)/[^/]*$} ? $1 : "." }
my (@queue, %scanned, %listed);
for my $path (@ARGV) {
    if (-l $path) {
        my $real = realpath($path);
        next unless defined $real && -f $real;
        my $rel = inside($real);
        if (!defined $rel) { print "OUT\t$path\t$real\n"; next }
        push @queue, [$rel, folder($path)];
    } else {
        push @queue, [$path, folder($path)];
    }
}
# A file found by an include: its path and the folder it was reached by, or where it lies.
my %reached;
sub reach {
    my ($cand) = @_;
    my $r = $reached{$cand} //= do {
        my $real = -f $cand ? realpath($cand) : undef;
        my $rel = inside($real);
        !defined $real ? [] : !defined $rel ? [2, $real] : [1, $rel];
    };
    push @queue, [$r->[1], folder($cand)] if @$r && $r->[0] == 1;
    return @$r;
}
while (@queue) {
    my ($file, $dir) = @{ shift @queue };
    next if $scanned{"$file\0$dir"}++;
    print "FILE\t$file\n" unless $listed{$file}++;
    open(my $fh, "<", $file) or next;
    my $src = do { local $/; <$fh> };
    close $fh;
    next unless $src =~ /include/;
    # The logical lines as the compiler first reads them: a backslash-newline joins
    # two lines, a comment is one blank; each line keeps the number of its first line.
    my ($text, $line, $start) = ("", 1, 1);
    my @logical;
    pos($src) = 0;
    while (pos($src) < length $src) {
        my $at = pos($src);
        if ($src =~ /\G\\\r?\n/gc) {
        } elsif ($src =~ /\G\n/gc) {
            push @logical, [$start, $text];
            ($text, $start) = ("", $line + 1);
        } elsif ($src =~ /\G\/\*.*?(?:\*\/|\z)/gcs) {
            $text .= " ";
        } elsif ($src =~ /\G\/\/(?:[^\n\\]|\\\r?\n|\\)*/gc) {
        } elsif ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\\s]{0,16})\(.*?(?:\)\1"|\z)/gcs) {
            $text .= q("");
        } elsif ($src =~ /\G(?:[A-Za-z_][A-Za-z0-9_]*|[0-9][0-9A-Za-z_.\x27]*|"(?:\\.|[^"\\\n])*"?
            |\x27(?:\\.|[^\x27\\\n])*\x27?|[^\\\n\/"\x27A-Za-z0-9_]+|.)/gcsx) {
            $text .= substr($src, $at, pos($src) - $at);
        }
        $line += (substr($src, $at, pos($src) - $at) =~ tr/\n//);
    }
    push @logical, [$start, $text];
    for my $l (@logical) {
        my ($n, $t) = @$l;
        next unless $t =~ /^\s*(?:#|%:)\s*((?:include_next|include|import)\b.*)$/;
        my $directive = $1;
        $directive =~ s/\t/ /g;
        my ($kind, $written);
        if ($directive =~ /^(?:include_next|include|import)\s*"([^"]*)"/) {
            ($kind, $written) = (q("), $1);
        } elsif ($directive =~ /^(?:include_next|include|import)\s*<([^>]*)>/) {
            ($kind, $written) = ("<", $1);
        } else {
            print "INC\t$file\t$n\tm\t0\t\t\t#$directive\n";
            next;
        }
        my @found;
        if ($written =~ m{^/}) {
            @found = reach($written);
        } elsif ($kind eq q(")) {
            @found = reach("$dir/$written");
            @found = reach($written) unless @found;
        } else {
            @found = reach($written);
        }
        unless (@found) {
            my $from = ($kind eq q(") && $written =~ m{^\.\.?/}) ? "$dir/$written" : $written;
            @found = (0, normalize($from));
        }
        print "INC\t$file\t$n\t$kind\t$found[0]\t$found[1]\t$written\t#$directive\n";
    }
}
