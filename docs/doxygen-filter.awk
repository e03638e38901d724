# Doxygen input filter: the headers write their contracts as plain // comments,
# which Doxygen would skip. It reads the opening comment of a file (after
# "#pragma once") as the file's description, and every other comment line at
# namespace or class level (indented by at most eight spaces) as the
# documentation of the declaration that follows, and a comment behind a
# declaration (after its ";" or ",") as that declaration's documentation.
# Comments inside function bodies are left out (HIDE_IN_BODY_DOCS).
BEGIN { opening = 1 }
opening && /^#pragma once/ { print; next }
opening && /^[ \t]*$/ { print; next }
opening && /^\/\/ / {
    if (!described) { print "/// @file"; described = 1 }
    sub(/^\/\/ /, "/// ")
    print
    next
}
{ opening = 0 }
/^ *\/\/( |$)/ && index($0, "//") <= 9 { sub(/\/\//, "///") }
match($0, /[;,] +\/\/ /) { $0 = substr($0, 1, RSTART) " ///< " substr($0, RSTART + RLENGTH) }
{ print }
