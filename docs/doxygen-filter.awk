# Doxygen input filter: the headers write their contracts as plain // comments,
# which Doxygen would skip. It reads the opening comment of a file (after
# "#pragma once") as the file's description, and every other comment line at
# namespace or class level (indented by at most eight spaces) as the
# documentation of the declaration that follows, and a comment behind a
# declaration (after its ";" or ",") as that declaration's documentation.
# Comments inside function bodies are left out (HIDE_IN_BODY_DOCS).
BEGIN {
    opening = 1
    # The public names that the Markdown pages write in code spans, linked to
    # their reference: a class by its namespace, a member by its class. A name
    # that no longer resolves fails the build with Doxygen's warning.
    split("PluginLoader", names, " ")
    for (i in names) scope[names[i]] = "Tarvex::Core::"
    split("FilterFactory IFilterFactory IFilterFactoryRegistrator ProcException FilterException AlgorithmException ImplNames CoreManagerOptions SettingsFilter SettingsFilterAudioVolume", names, " ")
    for (i in names) scope[names[i]] = "Tarvex::Proc::"
    scope["RefCounted"] = "Tarvex::"
    split("GetPluginState PollPluginState WaitForPendingLoads GetErrorDescription SetPluginDir SetLoadMode SetDisabledPlugins SetExtraPlugins SetLoadCallback GetExtraPlugins LoadPlugins LoadPluginsAndExtra", names, " ")
    for (i in names) scope[names[i]] = "Tarvex::Core::PluginLoader::"
    split("TryToLoadModule GetPluginList", names, " ")
    for (i in names) scope[names[i]] = "Tarvex::Proc::FilterFactory::"
}
FNR == 1 { markdown = FILENAME ~ /\.md$/ }
markdown && /^ *```/ { fenced = !fenced; print; next }
markdown && !fenced { print Linked($0); next }
opening && /^#pragma once/ { print; next }
opening && /^[ \t]*$/ { print; next }
opening && /^\/\/ / {
    if (!described) { print "/// @file"; described = 1 }
    sub(/^\/\/ /, "/// ")
    print
    next
}
{ opening = 0 }
# RefCounted's pack of interfaces: Doxygen neither draws nor substitutes a pack
# of base classes, so it reads one interface; each class built on RefCounted
# then shows the interface it implements, and its members that interface's
# documentation.
/^template <class\.\.\. Interfaces>$/ { print "template <class Interfaces>"; next }
/^class RefCounted : public Interfaces\.\.\. \{$/ { print "class RefCounted : public Interfaces {"; next }
# Doxygen looks the interface up in RefCounted's namespace, so a class head's
# RefCounted<IX> names it with the namespace the file declares it in.
/^namespace [A-Za-z_:]+ \{/ { space = $2 }
/^class .*public RefCounted<[A-Za-z_]+>/ && space != "" { sub(/RefCounted</, "RefCounted<" space "::") }
# A class's private section is left out of the reference; hidden from Doxygen
# altogether, since it links a "Classes" heading for private nested classes
# that it does not write.
hidden && (/^(public|protected):/ || /^};/) { print "/// @endcond"; hidden = 0 }
/^private:/ { print; print "/// @cond"; hidden = 1; next }
/^ *\/\/( |$)/ && index($0, "//") <= 9 { sub(/\/\//, "///") }
match($0, /[;,] +\/\/ /) { $0 = substr($0, 1, RSTART) " ///< " substr($0, RSTART + RLENGTH) }
{ print }

# line with each code span that names a public declaration (`PluginLoader`,
# `FilterFactory::Create`, `GetPluginState(name)`, `CreateFilterResize`) as a
# link to it, still shown as code.
function Linked(line,    out, span, name, target, head, rest) {
    out = ""
    while (match(line, /`[A-Za-z_][A-Za-z0-9_:]*(\([^`]*\))?`/)) {
        span = substr(line, RSTART + 1, RLENGTH - 2)
        out = out substr(line, 1, RSTART - 1)
        line = substr(line, RSTART + RLENGTH)
        name = span
        sub(/\(.*$/, "", name)
        head = name
        sub(/::.*$/, "", head)
        target = ""
        if (head == "Tarvex") {
            # Tarvex::Core::... and Tarvex::Proc::..., not the CMake targets.
            rest = substr(name, 9)
            sub(/::.*$/, "", rest)
            if ((rest == "Core" || rest == "Proc" || (rest in scope && scope[rest] == "Tarvex::")) && name !~ /::Details/) target = name
        }
        else if (head in scope) target = scope[head] name
        else if (name ~ /^(Create|Register)Filter[A-Za-z]+$/ && name !~ /K$/) target = "Tarvex::Proc::" (name ~ /^Create/ ? "IFilterFactory::" : "IFilterFactoryRegistrator::") name
        out = out (target == "" ? "`" span "`" : "<code>@ref " target " \"" span "\"</code>")
    }
    return out line
}
