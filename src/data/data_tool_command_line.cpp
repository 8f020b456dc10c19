// tavrin-data's command line: the command table, the help texts, and the
// options of each command read with getopt_long.
#include <getopt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_tool.h"
#include "data/data_tool_internal.h"

namespace tavrin {

namespace data_tool {

// Writes the message under the program's prefix and returns exit status 1, so that a runner can
// end with `return fail(err, ...)`.
int fail(std::ostream& err, const std::string& message) {
    err << "tavrin-data: " << message << "\n";
    return 1;
}

// Wraps the text in double quotes as it stands, with nothing escaped; callers first pass text that
// may hold control characters through printable.
std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace data_tool

namespace {

using data_tool::CommandLine;
using data_tool::fail;
using data_tool::printable;
using data_tool::quoted;

// Printed, with status 0, when the first word is --help, -h or help.
const char* const general_help =
    "tavrin-data moves data between CSV files and the system files that TAVRIN's\n"
    "USE command reads.\n"
    "\n"
    "  tavrin-data import [OPTIONS] IN.csv OUT.SYS\n"
    "                      make a system file from a CSV file\n"
    "  tavrin-data export [--rename-back] IN.SYS [OUT.csv]\n"
    "                      write a system file as CSV\n"
    "  tavrin-data info IN.SYS\n"
    "                      describe a system file\n"
    "  tavrin-data list IN.SYS [--cases N]\n"
    "                      show the cases as a table\n"
    "  tavrin-data COMMAND --help\n"
    "                      more about one command\n"
    "\n"
    "From R: write.csv(df, \"df.csv\", row.names = FALSE), then\n"
    "tavrin-data import --rename df.csv DF.SYS, and USE DF in TAVRIN.\n"
    "\n"
    "Exit status 0 on success; 1 with the reasons on standard error.\n";

// Each command's help text is printed instead of running the command when --help or -h appears
// among its words before any "--".
const char* const import_help =
    "tavrin-data import [OPTIONS] IN.csv OUT.SYS\n"
    "\n"
    "Makes a system file (64-bit values, with comment records) from a CSV file,\n"
    "for USE in TAVRIN: USE OUT then opens OUT.SYS.\n"
    "\n"
    "  --rename          make a valid, unique name of every header (see below)\n"
    "  --keep-row-names  keep R's row names as the text variable ROWNAME\n"
    "  --delimiter D     fields separated by D: , or ; or tab (default: found\n"
    "                    from the header row)\n"
    "  --na STRINGS      the cells that mean a missing value, separated by\n"
    "                    commas (default NA); an empty cell always does\n"
    "\n"
    "The first row holds the variable names, one per column (at most 256). A\n"
    "name has at most 8 characters of A-Z, 0-9 and \"_\", starts with a letter, and\n"
    "may end in a subscript of one or two digits such as X(1) or X(12); letters\n"
    "are upper-cased and blanks around a name dropped. With --rename any other\n"
    "header becomes a name: letters upper-cased, every other character made \"_\",\n"
    "an X put before a first character that is no letter, cut to 8 characters,\n"
    "and a name taken by an earlier column given a numbered tail (SEPAL_LE,\n"
    "SEPAL_L2, ...). The names made are listed as \"header\" -> NAME and kept in\n"
    "the system file, where info shows them and export --rename-back restores\n"
    "them. A first column with an empty header holds row names, as R writes\n"
    "them: it is passed over with a note, or kept with --keep-row-names.\n"
    "\n"
    "A column whose every cell is a number or a missing-value mark holds a\n"
    "numeric variable; missing values are stored as -1.0E36 (and a number equal\n"
    "to -1.0E36 is read as missing too). Any other column holds a text\n"
    "variable, and so does a column whose name ends in \"$\" (for numbers kept as\n"
    "text); texts are cut to 12 characters. A column with numbers that is read\n"
    "as text is named in a note with its first cell that is no number. A text\n"
    "variable's name has no subscript.\n"
    "\n"
    "Fields are separated by commas, semicolons or tabs, whichever the header\n"
    "row holds most of; in a file separated by semicolons a comma may stand for\n"
    "the decimal point. A field in double quotes may hold the separator, line\n"
    "ends and doubled quotes. Line ends may be LF or CR LF; a UTF-8 byte-order\n"
    "mark is passed over. Every row has as many fields as the header. Empty\n"
    "lines are passed over, except in a file of one column, where an empty line\n"
    "after the header is a case with a missing value. A number too large or too\n"
    "small (such as 1e400 or 1e-400) for a 64-bit real is refused.\n"
    "\n"
    "A file with problems is refused with all of them, one per line, and\n"
    "nothing is written. OUT.SYS must end in .SYS; it is replaced only when the\n"
    "whole file has been written.\n";

const char* const export_help =
    "tavrin-data export [--rename-back] IN.SYS [OUT.csv]\n"
    "\n"
    "Writes the cases of a system file as CSV, to OUT.csv or, without it (or\n"
    "with -), to standard output: a header row of names (a text variable's with\n"
    "its \"$\"), then one row per case. With --rename-back the header row holds\n"
    "the CSV headers that import --rename kept in place of the names it made.\n"
    "Missing values are empty fields; numbers\n"
    "are written with as few digits as read back to the value TAVRIN computes on\n"
    "(a 32-bit value as its 64-bit widening, so that import gives the same\n"
    "numbers); texts lose their trailing blanks. A value that is not a number\n"
    "(NaN or infinite) is written as missing, with a warning on standard error\n"
    "naming the variable. A damaged file gives no output at all.\n";

const char* const info_help =
    "tavrin-data info IN.SYS\n"
    "\n"
    "Describes a system file: the number of variables (numeric and text), the\n"
    "file kind (TAVRIN uses kind 1, rectangular data), the width of its values,\n"
    "its comment records, the number of cases, the names, and the CSV headers\n"
    "that import --rename made names of.\n";

const char* const list_help =
    "tavrin-data list IN.SYS [--cases N]\n"
    "\n"
    "Shows the cases of a system file as a table: the case numbers, then one\n"
    "column per variable under its name, numbers to the right and texts to the\n"
    "left, missing values as \".\". With --cases N only the first N cases, and a\n"
    "line that says how many more there are. A damaged file gives no output.\n";

// One long option of a command; its place in the command's rule list also fixes the code
// getopt_long returns for it.
struct OptionRule {
    const char* name;  // without its "--"
    bool takes_value;
};

// Reads the words after the command with getopt_long: "--name",
// "--name=value" or "--name value" are options (or an unambiguous start of
// the name), "--" ends them, and the other words ("-" included) are files,
// in their order. Returns "" or what is wrong.
std::string split_command_line(const std::vector<std::string>& args,
                               const std::vector<OptionRule>& rules, const std::string& command,
                               CommandLine& line) {
    // Option values start past the codes getopt_long gives for itself.
    constexpr int first_option = 0x100;
    // Each rule becomes a getopt_long entry whose code is first_option plus its index, with no
    // flag pointer, so a returned code leads straight back to table[code - first_option]; import's
    // --delimiter, third in its list, comes back as 0x102.
    std::vector<option> table;
    for (std::size_t k = 0; k < rules.size(); ++k) {
        table.push_back({rules[k].name, rules[k].takes_value ? required_argument : no_argument,
                         nullptr, first_option + static_cast<int>(k)});
    }
    // getopt_long finds the end of its table by this all-zero entry.
    table.push_back({nullptr, 0, nullptr, 0});
    // getopt_long needs writable char* words, so it works on a copy; optarg points into `words`,
    // which must stay alive while the loop copies values out. Word 0 is the command itself, which
    // getopt_long passes over as the program's name.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    // The option word as the user typed it, up to any '=', for messages: "--delim=x" gives
    // "--delim", the abbreviation and not the full name.
    auto name_in = [&](int word) {
        const std::string& typed = args[static_cast<std::size_t>(word)];
        return typed.substr(0, typed.find('='));
    };
    auto see_help = " (see tavrin-data " + command + " --help)";
    // "-": files come back in their place, as code 1, and are never
    // reordered, so that the word getopt_long reads is always at optind.
    // ":": a missing value has a code of its own. A new scan starts at 0.
    optind = 0;
    // Keeps getopt_long from printing its own messages; every failure comes back as a code and is
    // worded here.
    opterr = 0;
    for (;;) {
        // The index of the word this call reads: optind is 0 before the first call, whose word is
        // args[1], the one after the command.
        const int word = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), "-:", table.data(), nullptr);
        // -1 comes at the end of the words or at a "--", which getopt_long steps over; the words
        // after it are taken as files below.
        if (code == -1) break;
        if (code == 1) {
            line.files.emplace_back(optarg);
        } else if (code >= first_option) {
            // A flag option gets an empty value; the option is stored under its full name, so an
            // abbreviation such as --ren is kept as --rename.
            line.options.push_back({std::string("--") + table[code - first_option].name,
                                    optarg != nullptr ? optarg : ""});
        } else if (code == ':') {
            return name_in(word) + " needs a value" + see_help;
        } else if (optopt >= first_option) {
            return name_in(word) + " takes no value";
        } else {
            return "unknown option " + quoted(printable(name_in(word))) + " for " + command +
                   see_help;
        }
    }
    // Every word left from optind on is a file, so after "--" even "--help" or "-x" is a file
    // name: "export -- -x.SYS" gives one file.
    for (int k = optind; k < argc; ++k) line.files.push_back(args[static_cast<std::size_t>(k)]);
    return {};
}

}  // namespace

int run_data_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // No words at all is a failure, not the general help.
    if (args.empty()) {
        return fail(err, "a command is needed: import, export, info or list (see --help)");
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << general_help;
        return 0;
    }
    // One row per command: its help, the least and most file arguments it takes, the message when
    // the count is outside them, its options, and the function that runs it.
    const struct {
        const char* name;
        const char* help;
        std::size_t least, most;  // file arguments
        const char* usage;
        std::vector<OptionRule> options;
        int (*run)(const CommandLine&, std::ostream&, std::ostream&);
    } commands[] = {
        {"import",
         import_help,
         2,
         2,
         "import needs IN.csv and OUT.SYS",
         {{"rename", false}, {"keep-row-names", false}, {"delimiter", true}, {"na", true}},
         data_tool::run_import},
        {"export",
         export_help,
         1,
         2,
         "export needs IN.SYS and, if wanted, OUT.csv",
         {{"rename-back", false}},
         data_tool::run_export},
        {"info", info_help, 1, 1, "info needs IN.SYS", {}, data_tool::run_info},
        {"list", list_help, 1, 1, "list needs IN.SYS", {{"cases", true}}, data_tool::run_list},
    };
    // The command must be written in full; only options may be abbreviated.
    const auto* chosen = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const auto& c) { return command == c.name; });
    if (chosen == std::end(commands)) {
        return fail(err, "unknown command " + quoted(printable(command)) +
                             "; the commands are import, export, info and list (see --help)");
    }
    // Help wins over anything else on the line, up to a "--".
    for (std::size_t i = 1; i < args.size(); ++i) {
        // This scan runs before the options are read, so "import --bogus --help" shows the help
        // instead of failing; a --help after "--" is left as a file name.
        if (args[i] == "--") break;
        if (args[i] == "--help" || args[i] == "-h") {
            out << chosen->help;
            return 0;
        }
    }
    CommandLine line;
    // A problem with the options ends the run before the files are counted.
    const std::string error = split_command_line(args, chosen->options, command, line);
    if (!error.empty()) return fail(err, error);
    const std::size_t files = line.files.size();
    // Export takes 1 or 2 files, so "export A.SYS B.csv C.csv" gives 3 and fails with the usage
    // line; runners can therefore index files[0] (and import files[1]) without checking.
    if (files < chosen->least || files > chosen->most) {
        return fail(err, std::string(chosen->usage) + " (see tavrin-data " + command + " --help)");
    }
    // The runner gets the parsed line and both streams, and its return value is the exit status.
    return chosen->run(line, out, err);
}

}  // namespace tavrin
