#!/usr/bin/env perl
# SQL statement text in the strings of the files named, for scripts/check-layers.sh: one line
# a run of literals that holds a statement ("file:line: SQL statement outside the database
# folders: the line"). A source is read as C++ tokens: comments are passed over, raw
# strings read whole, a literal's escapes and backslash-newlines read as the compiler reads
# them, and a run of literals is read as one text across what joins them (%joiner, %piece
# and "+=" below), so a statement split across literals or lines is found. One line per
# run, at its first literal. A Designer file (.ui) is read by its <string> texts. What
# comes from a macro, a variable or a function's result is not read.
use strict;
use warnings;
# A name as SQL writes it: a word or a quoted name, with its schema or table before a dot.
my $name = qr/(?:"[^"]+"|[A-Za-z_][A-Za-z0-9_\$]*)(?:\.(?:"[^"]+"|[A-Za-z_][A-Za-z0-9_\$]*))*/;
# What CREATE, ALTER and DROP make or take away (SQLite and PostgreSQL).
my $object = qr/(?:TABLE|INDEX|VIEW|TRIGGER|SCHEMA|DATABASE|SEQUENCE|FUNCTION|PROCEDURE|ROUTINE|
    TYPE|DOMAIN|EXTENSION|ROLE|USER|GROUP|TABLESPACE|RULE|POLICY|PUBLICATION|SUBSCRIPTION|
    COLLATION|CONVERSION|AGGREGATE|OPERATOR|CAST|LANGUAGE|SERVER|STATISTICS|TRANSFORM|OWNED|
    EVENT\s+TRIGGER|ACCESS\s+METHOD|TEXT\s+SEARCH|USER\s+MAPPING|DEFAULT\s+PRIVILEGES|
    FOREIGN\s+(?:TABLE|DATA\s+WRAPPER)|MATERIALIZED\s+VIEW|LARGE\s+OBJECT|SYSTEM)\b/x;
# A value a file statement takes: a string, a parameter.
my $value = qr/(?:\x27|\?|:[A-Za-z_]|\$[0-9]|%[0-9]|ARG\b)/;
# Where COPY reads or writes: a file name in quotes that ends the statement, or the client.
my $file_value = qr/(?:STDIN|STDOUT|PROGRAM\s+\x27|\x27[^\x27]*\x27\s*(?:;|\(|$|\bWITH\b))/;
# A statement anywhere in the text, in capitals: a verb, any words of its own, its clause.
my $statement = qr/\bSELECT\b.*\bFROM\b|\bINSERT\s+(?:[A-Z_]+\s+){0,3}INTO\b|
    \bINSERT\s+OR\s+(?:REPLACE|IGNORE|ABORT|FAIL|ROLLBACK)\b|\b(?:REPLACE|MERGE)\s+INTO\b|
    \bUPDATE\s+(?:[^\s;,]+\s+){1,4}SET\b|\bDELETE\s+(?:[A-Z_]+\s+){0,2}FROM\b|\bPRAGMA\s+[A-Za-z_]|
    \b(?:ALTER|CREATE|DROP)\s+(?:[A-Z_]+\s+){0,4}$object|
    \b(?:ATTACH|DETACH)\s+DATABASE\b|\bATTACH\s+$value|\bVACUUM\s+(?:$name\s+)?INTO\b|
    \bTRUNCATE\s+TABLE\b|\bROLLBACK\s+TO\b|\bRELEASE\s+SAVEPOINT\b|
    \bCOPY\s+(?:$name(?:\s*\([^()]*\))?|\(.*\))\s+(?:FROM|TO)\s+$file_value|
    \bLOCK\s+TABLE\b|\bLOCK\s+(?:ONLY\s+)?$name(?:\s*,\s*$name)*\s+IN\s+(?:[A-Z]+\s+){1,3}MODE\b|
    \bGRANT\s+.*\bTO\b|\bREVOKE\s+.*\bFROM\b|\bCOMMENT\s+ON\s+[A-Z]+|\bSECURITY\s+LABEL\b|
    \bREFRESH\s+MATERIALIZED\s+VIEW\b|\bIMPORT\s+FOREIGN\s+SCHEMA\b|\bREASSIGN\s+OWNED\b|
    \bEXPLAIN\s+(?:[A-Z_]+\s+|\([^()]*\)\s*)*(?:SELECT|INSERT|UPDATE|DELETE|WITH|VALUES)\b|
    \bWITH\s+(?:RECURSIVE\s+)?$name(?:\s*\([^()]*\))?\s+AS\s+(?:(?:NOT\s+)?MATERIALIZED\s+)?\(|
    \bDECLARE\s+$name\s+(?:[A-Z]+\s+)*CURSOR\b|\bPREPARE\s+$name(?:\s*\([^()]*\))?\s+AS\b|
    \bPREPARE\s+TRANSACTION\b|\b(?:COMMIT|ROLLBACK)\s+PREPARED\b|\bSTART\s+TRANSACTION\b|
    \bSET\s+(?:SESSION|LOCAL)\s+[A-Za-z_]|\bSET\s+(?:ROLE|CONSTRAINTS|TRANSACTION)\b|
    ^\s*(?:BEGIN(?:\s+(?:DEFERRED|IMMEDIATE|EXCLUSIVE))?(?:\s+(?:TRANSACTION|WORK))?|
        (?:COMMIT|ROLLBACK)(?:\s+(?:TRANSACTION|WORK))?|(?:END|ABORT)\s+(?:TRANSACTION|WORK)|
        SAVEPOINT\s+[A-Za-z_"]\S*|RELEASE\s+[A-Za-z_"]\S*|DETACH\s+[A-Za-z_"]\S*|
        VACUUM(?:\s+(?:FULL|FREEZE|VERBOSE|ANALY[SZ]E|\([^()]*\)))*(?:\s+$name)?|
        TRUNCATE\s+[A-Za-z_"][^\s;]*|
        REINDEX(?:\s+(?:TABLE|INDEX|SCHEMA|DATABASE|SYSTEM|CONCURRENTLY|\([^()]*\)))*(?:\s+$name)?|
        ANALY[SZ]E(?:\s+(?:VERBOSE|\([^()]*\)))*(?:\s+$name(?:\s*\([^()]*\))?)?|
        CHECKPOINT)\s*;?\s*$/sx;
# Whole statements whose verbs are everyday words too ("set the speed to 9600"): in capitals.
my $capitals = qr/^\s*(?:ABORT|DISCARD\s+(?:ALL|PLANS|SEQUENCES|TEMP|TEMPORARY)|CLUSTER(?:\s+VERBOSE)?(?:\s+$name)?|
        (?:UN)?LISTEN\s+(?:$name|\*)|NOTIFY\s+$name(?:\s*,.*)?|LOAD\s+\x27.*|
        DEALLOCATE(?:\s+PREPARE)?\s+$name|EXECUTE\s+$name(?:\s*\(.*\))?|CALL\s+$name\s*\(.*\)|
        SHOW\s+$name|RESET\s+$name|TABLE\s+$name|SET\s+$name\s*(?:=|\bTO\b)\s*\S.*)\s*;?\s*$/sx;
# Lower-case keywords raised to capitals: a statement in lower case is one too. A text that
# only opens with SELECT counts in capitals alone ("select a printer" is a caption), and the
# verbs that are everyday words count in capitals alone ($capitals).
my $words = "select|from|insert|or|replace|ignore|abort|fail|rollback|into|update|set|delete|
    pragma|alter|create|drop|unique|temp|temporary|virtual|table|index|view|trigger|attach|
    detach|database|vacuum|truncate|begin|deferred|immediate|exclusive|transaction|work|commit|
    end|to|savepoint|release|merge|schema|sequence|function|procedure|extension|materialized|
    tablespace|reindex|analyze|analyse|copy|stdin|stdout|lock|only|in|share|access|mode|
    explain|checkpoint|start|prepared|cursor|declare";
my $keyword = qr/\b($words)\b/x;
# A statement in any other case ("Delete From"): only in the shape of its clauses, a name
# where SQL has one, so a caption ("Select a device from the list", "Delete from the
# list") is none.
my $after = qr/\s*(?:;|\)|,|$|\b(?:WHERE|ORDER|GROUP|HAVING|LIMIT|OFFSET|UNION|EXCEPT|
    INTERSECT|JOIN|INNER|LEFT|RIGHT|FULL|CROSS|NATURAL|USING|VALUES|DEFAULT|SELECT|RETURNING)\b)/x;
my $item = qr/(?:\*|\?|[0-9]+|$name(?:\.\*)?(?:\s*\([^()]*\))?)(?:\s+AS\s+$name)?/;
my $shaped = qr/\bSELECT\s+(?:DISTINCT\s+|ALL\s+)?$item(?:\s*,\s*$item)*\s+FROM\s+$name$after|
    \bINSERT\s+(?:OR\s+[A-Z]+\s+)?INTO\s+$name(?:\s*\(|$after)|
    \bUPDATE\s+(?:OR\s+[A-Z]+\s+|ONLY\s+)?$name(?:\s+(?:AS\s+)?$name)?\s+SET\s+$name\s*=|
    \bDELETE\s+FROM\s+(?:ONLY\s+)?$name$after|
    \b(?:ALTER|CREATE|DROP)\s+(?:[A-Z_]+\s+){0,3}$object\s+(?:IF\s+(?:NOT\s+)?EXISTS\s+)?$name
        \s*(?:;|\(|$|\b(?:ON|AS|ADD|RENAME|DROP|ALTER|CASCADE|RESTRICT|OWNER|SET|TO|WITH|FROM)\b)|
    \bCOPY\s+$name(?:\s*\([^()]*\))?\s+(?:FROM|TO)\s+$file_value|
    \bLOCK\s+TABLE\s+(?:ONLY\s+)?$name(?:$after|\s+IN\b)|\bTRUNCATE\s+TABLE\s+$name$after|
    \b(?:ATTACH|DETACH)\s+DATABASE\b|\bVACUUM\s+INTO\b|\bRELEASE\s+SAVEPOINT\b|
    \bPRAGMA\s+(?:$name\.)?[A-Za-z_][A-Za-z0-9_]*\s*(?:=|\()|^\s*PRAGMA\s+(?:$name\.)?[A-Za-z]+_[A-Za-z_]+\s*;?\s*$|
    ^\s*(?:(?:BEGIN|START|COMMIT|END|ROLLBACK|ABORT)\s+(?:TRANSACTION|WORK)|
        ROLLBACK\s+TO\s+(?:SAVEPOINT\s+)?$name)\s*;?\s*$/x;
my $any_keyword = qr/\b(where|order|group|by|having|limit|offset|union|except|intersect|join|
    inner|left|right|full|cross|natural|using|values|default|returning|as|distinct|all|if|not|
    exists|on|add|rename|cascade|restrict|owner|with|$words)\b/xi;
sub is_sql {
    my ($text) = @_;
    # QString::arg's places stand where SQL has a name or a value.
    $text =~ s/%[0-9]+/ARG/g;
    return 1 if $text =~ /^\s*\(?\s*SELECT\s/ || $text =~ $statement || $text =~ $capitals;
    (my $raised = $text) =~ s/$keyword/\U$1/g;
    return 1 if $raised ne $text && $raised =~ $statement;
    (my $any = $text) =~ s/$any_keyword/\U$1/g;
    return $any ne $raised && $any =~ $shaped;
}
# What joins literals into one text: the string classes and their conversions, the
# translation calls, QString::arg, append and prepend (a piece each, read with a blank
# between).
my %joiner = map { $_ => 1 } qw(QStringLiteral QLatin1String QLatin1StringView QByteArrayLiteral
    QString QByteArray QStringView QByteArrayView QT_TR_NOOP QT_TRANSLATE_NOOP fromLatin1
    fromUtf8 fromLocal8Bit fromStdString tr translate QObject QCoreApplication QApplication);
my %piece = map { $_ => 1 } qw(arg append prepend);
# A literal's text as the compiler makes it: a backslash-newline joins, an octal, hex or
# universal escape is its character, a control escape a blank.
sub unescape {
    my ($lit) = @_;
    $lit =~ s/\\\r?\n//g;
    $lit =~ s/\\([0-7]{1,3}|x[0-9A-Fa-f]+|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)/
        my $e = $1;
        $e =~ m{^[0-7]} ? chr(oct $e) : $e =~ m{^[xuU](.+)} ? chr(hex $1) : $e =~ m{^[ntrfvab]$} ? " " : $e/ge;
    return $lit;
}
# The strings of a Designer file: each <string> element's text, its entities read.
sub ui_strings {
    my ($file, $src) = @_;
    while ($src =~ /<string(?:\s[^>]*)?>([^<]*)<\/string>/g) {
        my $line = 1 + (substr($src, 0, $-[0]) =~ tr/\n//);
        (my $text = $1) =~ s/&(lt|gt|amp|quot|apos|#x?[0-9A-Fa-f]+);/
            { lt => "<", gt => ">", amp => "&", quot => "\"", apos => "\x27" }->{$1}
            \/\/ ($1 =~ m{^#x(.+)}i ? chr(hex $1) : chr(substr($1, 1)))/ge;
        next unless is_sql($text);
        my @lines = split /\n/, $src, -1;
        (my $shown = $lines[$line - 1]) =~ s/^\s+//;
        print "$file:$line: SQL statement outside the database folders: $shown\n";
    }
}
for my $file (@ARGV) {
    open(my $fh, "<", $file) or next;
    my $src = do { local $/; <$fh> };
    close $fh;
    if ($file =~ /\.ui$/) {
        ui_strings($file, $src);
        next;
    }
    my @lines = split /\n/, $src, -1;
    my $line = 1;
    # The run of literals read so far ($text, from line $first), what goes before the
    # next piece ($gap), and the last run ended, which a "+=" continues.
    my ($text, $first, $gap, $last, $last_first, $last_sql, $append) = (undef, 0, "", undef, 0, 0, 0);
    my $flush = sub {
        if (defined $text) {
            my $sql = is_sql($text);
            if ($sql && !($append && $last_sql)) {
                (my $shown = $lines[$first - 1]) =~ s/^\s+//;
                print "$file:$first: SQL statement outside the database folders: $shown\n";
            }
            ($last, $last_first, $last_sql) = ($text, $first, $sql);
        }
        ($text, $gap, $append) = (undef, "", 0);
    };
    pos($src) = 0;
    while (pos($src) < length $src) {
        my $start = pos($src);
        my $lit;
        my $suffix = qr/(?:_[A-Za-z0-9_]*)?/;
        if ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\\s]{0,16})\((.*?)(?:\)\1"$suffix|\z)/gcs) {
            $lit = $2;
        } elsif ($src =~ /\G(?<![A-Za-z0-9_])(?:u8|[uUL])?"((?:\\\r?\n|\\.|[^"\\\n])*)"?$suffix/gc) {
            $lit = unescape($1);
        } elsif ($src =~ /\G\+=/gc) {
            # "q += ..." continues the run before it: its text is read with the last one's.
            $flush->();
            $append = 1;
        } elsif ($src =~ /\G(?:\/\/[^\n]*|\/\*.*?(?:\*\/|\z)|\s+|[()+%]|::)/gcs) {
        } elsif ($src =~ /\G\.(?=\s*(?:arg|append|prepend)\b)/gc) {
        } elsif ($src =~ /\G([A-Za-z_][A-Za-z0-9_]*)/gc) {
            if ($piece{$1}) { $gap = " " }
            elsif (!$joiner{$1}) { $flush->() }
        } elsif ($src =~ /\G(?:[0-9][0-9A-Za-z_.\x27]*|\x27(?:\\.|[^\x27\\\n])*\x27?|.)/gcs) {
            $flush->();
        }
        my $taken = substr($src, $start, pos($src) - $start);
        if (defined $lit) {
            if (defined $text) { $text .= $gap . $lit }
            elsif ($append && defined $last) { ($text, $first) = ($last . $lit, $last_first) }
            else { ($text, $first) = ($lit, $line) }
            $gap = "";
        }
        $line += ($taken =~ tr/\n//);
    }
    $flush->();
}
