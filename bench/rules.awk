# The two rewriting rules of tolmar as a user would write them in awk, for
# the benchmark. Run with LC_ALL=C (mawk or gawk):
#
#     LC_ALL=C awk -f bench/rules.awk SOURCE.SCM > OUTPUT.SCA
#
# Input lines end with CR LF (a lone CR, a lone LF, NUL and 0x1A are not
# given the program's treatment); output lines end with CR LF.
#
# The keyword test upper-cases a-z only. tolmar also reads the code page 437
# letters 0x98 as Y, 0xA6 as A and 0xA7 as O in the keywords; this script
# does not, so compare the two only on sources without those bytes.
#
# A line the rules cannot rewrite (no ")" where one is needed) ends the run
# with exit status 5, as tolmar ends with its error 5.

BEGIN { RS = "\n"; ORS = "\r\n" }

{
    line = $0
    sub(/\r$/, "", line)
    upper = toupper(line)

    # LayerCall: the first ")" and the three bytes before it, and everything
    # after it, become " NewNr )", below a marker line.
    if (index(upper, "LAYERCALL")) {
        p = index(line, ")")
        if (p < 4) fail()
        line = substr(line, 1, p - 4) " NewNr )"
        print ";NeueLayNr "
        upper = toupper(line)
    }

    # RefPoint without an E= mark: the first ")" and the byte before it, and
    # everything after it, become " E= 0.0 )".
    if (index(upper, "REFPOINT") && !index(line, " E= ") && !index(line, " e= ")) {
        p = index(line, ")")
        if (p < 2) fail()
        line = substr(line, 1, p - 2) " E= 0.0 )"
    }

    print line
}

function fail() {
    printf "rules.awk: line %d cannot be rewritten\n", NR > "/dev/stderr"
    exit 5
}
