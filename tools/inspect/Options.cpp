// The command line of tarvex-inspect: parsing and the help text.
#include "Options.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <algorithm>
#include <filesystem>

namespace Tarvex::Inspect {

// A raw string, so the escapes it describes, such as \n, are printed as written. The defaults in
// it are plain text: the 30 seconds must be kept in step with Options::timeout.
const char* const kUsage = R"(Usage: tarvex-inspect [OPTION...] [NAME|FILE...]

Loads the filter factory's plugin modules and the algorithm factory's, then
the extra modules ($TARVEX_EXTRA_PLUGINS), each in a child process of its
own, and reports what became of every module and what it registered. With
NAMEs (module base names such as FiltersBase) or FILEs (paths of module files
such as ./build/libMyResample.so, loaded as extra modules from their folder,
which goes first in the plugin path), reports those modules only. The marks
(*) and --create are those of a real filter factory over the same modules.

Options:
  --plugin-dir DIR    load the modules from DIR (default: $TARVEX_PLUGIN_DIR,
                      else the plugin folder lib/tarvex/plugins beside the
                      libraries)
  --mode sync|async   load mode (default: $TARVEX_PLUGIN_LOAD_MODE, else sync)
  --disable NAME,...  treat these modules as disabled (default:
                      $TARVEX_DISABLED_PLUGINS)
  --timeout SECONDS   give up on a module whose loading and exit together take
                      longer, and on each step of --create: the factory's
                      creation (which loads every module again) and each
                      default creation (default: 30)
  --create            build a filter factory with FilterFactory::Create and
                      create the default implementation of every kind and
                      class id the inspected modules registered
  --create KIND=NAME  also create implementation NAME of KIND, a kind as the
                      report names it (Resize) or a class id; repeatable
  --json              print the report as JSON
  --verbose           print beneath each module's row what its child process
                      wrote to its standard output and standard error (its
                      log: its first and last 64 KiB, and how much lies
                      between them; always in JSON)
  -h, --help          print this help
  --version           print the version

Names, file names, exception texts and logs come from outside: the text
report shows one with control characters, characters that reorder or hide
text (bidirectional controls, invisible characters, line and paragraph
separators) or bytes that are not UTF-8 in double quotes, with \\, \", \n,
\r, \t, \u{XXXX} and \xNN escapes. The JSON report keeps UTF-8 exactly, and
gives a text that is not UTF-8 in that escaped form, and its bytes in hex
under the same key with "Hex" appended (e.g. "implNameHex").

Exit status: 0 when every module loaded (or is disabled) and every creation
succeeded, 1 when something failed, 2 for bad arguments or configuration.
)";

namespace {

// Splitting keeps empty pieces, so "A,,B", "A," and an empty value all raise. Spaces are not
// trimmed: "A, B" names " B".
std::vector<std::string> SplitNames(const std::string& value)
{
    std::vector<std::string> names;
    boost::algorithm::split(names, value, boost::algorithm::is_any_of(","));
    if (std::ranges::any_of(names, [](const std::string& name) { return name.empty(); })) {
        throw UsageError("--disable: expected comma-separated module names, got '" + value + "'");
    }
    return names;
}

std::chrono::seconds ParseSeconds(const std::string& value)
{
    // Nine digits at most keep std::stol within a long of 32 bits: 999999999 is below 2147483647.
    // The digit test also refuses what std::stol would let through, such as "+5", " 5" or "30s".
    const bool digits = !value.empty() && value.size() <= 9 && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
    // The digit test must come first, since std::stol raises an exception of its own for a text
    // without a number. "000" passes that test and is refused here as zero.
    if (!digits || std::stol(value) == 0) {
        throw UsageError("--timeout: expected a whole number of seconds from 1 to 999999999, got '" + value + "'");
    }
    return std::chrono::seconds(std::stol(value));
}

// KIND=NAME, and no option or path.
bool IsNamedCreation(const std::string& argument)
{
    const std::size_t equals = argument.find('=');
    // Without a separator find_first_of gives npos, which is greater than any position, so
    // "Resize=Fast" qualifies. In "./a=b/libX.so" the separator at 1 comes before the "=" at 3, so
    // that stays a path.
    return !argument.starts_with("-") && equals != std::string::npos && argument.find_first_of("/\\") > equals;
}

std::pair<std::string, std::string> ParseNamedCreation(const std::string& value)
{
    const std::size_t equals = value.find('=');
    // The first "=" divides, so "Resize=a=b" asks for implementation "a=b". Neither side may be
    // empty: "=Fast" and "Resize=" raise.
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
        throw UsageError("--create: expected KIND=NAME, got '" + value + "'");
    }
    return {value.substr(0, equals), value.substr(equals + 1)};
}

} // namespace

// Expects the arguments without the program's name, which would be taken for a module. Modules and
// named creations add up over the command line; for the other options with a value the last one
// given wins. Help and version are only noted, so a bad argument after them still raises.
Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        // Whatever follows is a module, even when it starts with "-".
        if (*argument == "--") {
            options.modules.insert(options.modules.end(), argument + 1, arguments.end());
            break;
        }
        // A lone "-" is not a module either: it falls through to the unknown options.
        if (!argument->starts_with("-")) {
            options.modules.push_back(*argument);
            continue;
        }
        // "--name value" and "--name=value" both work.
        std::string name = *argument;
        std::optional<std::string> inlineValue;
        // Cuts at the first "=" only: "--create=Resize=Fast" becomes the name "--create" and the
        // value "Resize=Fast".
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        // Moves the loop's iterator onto the value it takes, so that the loop then steps past it.
        // Call it at most once for an option: a second call would take the next argument as well.
        const auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (argument + 1 == arguments.end()) {
                throw UsageError(name + " needs a value");
            }
            // Taken even when it looks like an option: "--disable --json" disables a module called
            // "--json".
            return *++argument;
        };
        // For options without a value: "--json=yes" raises rather than being read as "--json".
        const auto flag = [&](bool& field) {
            if (inlineValue) {
                throw UsageError(name + " takes no value");
            }
            field = true;
        };

        if (name == "-h" || name == "--help") {
            flag(options.help);
        } else if (name == "--version") {
            flag(options.version);
        } else if (name == "--json") {
            flag(options.json);
        } else if (name == "--create") {
            // A value only when it is KIND=NAME: "--create FiltersBase" names a module.
            const bool named = inlineValue || (argument + 1 != arguments.end() && IsNamedCreation(*(argument + 1)));
            // An inline value is always meant as KIND=NAME, so "--create=Resize" raises, while in
            // "--create Resize" the second argument is left for the loop to take as a module.
            if (named) {
                options.namedCreations.push_back(ParseNamedCreation(value()));
            }
            // Set with a KIND=NAME too, because named creations come on top of the default ones.
            options.create = true;
        } else if (name == "--verbose") {
            flag(options.verbose);
        } else if (name == "--plugin-dir") {
            options.pluginDir = value();
            // Checked while parsing, so a wrong folder is reported as a bad argument before
            // anything is loaded from it.
            if (!std::filesystem::is_directory(*options.pluginDir)) {
                throw UsageError("--plugin-dir: '" + *options.pluginDir + "' is not a directory");
            }
        } else if (name == "--mode") {
            const std::string mode = value();
            if (mode != "sync" && mode != "async") {
                throw UsageError("--mode: expected sync or async, got '" + mode + "'");
            }
            // Only the two accepted words get here, so whatever is not sync is async.
            options.loadMode = mode == "sync" ? Core::PluginLoader::LoadMode::Synchronous : Core::PluginLoader::LoadMode::Asynchronous;
        } else if (name == "--timeout") {
            options.timeout = ParseSeconds(value());
        } else if (name == "--disable") {
            options.disabled = SplitNames(value());
        } else {
            // Shows the name without its inline value: "--foo=1" is reported as "--foo".
            throw UsageError("unknown option " + name);
        }
    }
    return options;
}

} // namespace Tarvex::Inspect
