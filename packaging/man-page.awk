# The --help text of a VELK program (the layout of src/platform/core/ProgramHelp.h) as a man
# page in roff. Variables: name, version, date.
#
#   "Usage: ..." and the lines under it indented by seven spaces   SYNOPSIS
#   the line after them                                            NAME (the summary)
#   paragraphs before the first heading                            DESCRIPTION
#   "Heading:"                                                     a section, HEADING
#   "  TERM  TEXT", text lines indented further                    a tagged paragraph

# Backslashes are roff's escape; a line must not start with a control character.
function text(s) {
    gsub(/\\/, "\\e", s)
    s = dashes(s)
    if (s ~ /^[.']/) s = "\\&" s
    return s
}

# A dash that begins an option (--help, -o, [-x) is a minus sign, which roff writes "\-";
# the hyphens inside words stay hyphens.
function dashes(s,    out, i, c, prev) {
    out = ""
    prev = " "
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "-" && (prev == " " || prev == "[" || prev == "|" || prev == "(" || prev == "\\-")) {
            out = out "\\-"
            prev = "\\-"
        } else {
            out = out c
            prev = c
        }
    }
    return out
}

BEGIN {
    state = "usage"
    synopses = 0
}

NR == 1 {
    if ($0 !~ /^Usage: /) {
        print "man-page: the help text does not begin with \"Usage: \"" > "/dev/stderr"
        exit 1
    }
    print ".TH " toupper(name) " 1 \"" date "\" \"velk " version "\" \"User Commands\""
    synopsis[++synopses] = substr($0, 8)
    next
}

state == "usage" && /^       [^ ]/ {
    synopsis[++synopses] = substr($0, 8)
    next
}

state == "usage" {
    state = "description"
    print ".SH NAME"
    print name " \\- " text($0)
    print ".SH SYNOPSIS"
    print ".nf"
    for (i = 1; i <= synopses; i++)
        print text(synopsis[i])
    print ".fi"
    print ".SH DESCRIPTION"
    fresh = 1
    next
}

/^$/ {
    blank = 1
    next
}

/^[A-Z][A-Za-z ]*:$/ {
    sub(/:$/, "")
    print ".SH " toupper($0)
    fresh = 1
    blank = 0
    next
}

/^  [^ ]/ {
    line = substr($0, 3)
    if (match(line, /  +/)) {
        term = substr(line, 1, RSTART - 1)
        rest = substr(line, RSTART + RLENGTH)
    } else {
        term = line
        rest = ""
    }
    print ".TP"
    print ".B " text(term)
    if (rest != "") print text(rest)
    fresh = 0
    blank = 0
    next
}

/^    / {
    sub(/^ +/, "")
    print text($0)
    next
}

{
    if (blank && !fresh) print ".PP"
    print text($0)
    fresh = 0
    blank = 0
}
