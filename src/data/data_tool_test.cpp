// tavrin-data: names from CSV headers, CSV to system file and back, info,
// and the command line with real files, where a failure must leave no file.
#include "data/data_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "data/string_file.h"
#include "data/system_file.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

using testing::Cell;
using testing::Missing;
using testing::ScratchDir;

// The stored name puts the stem's last character in column 8; a subscript
// follows it, or "$" for a text variable.
TEST(DataToolNames, HeadersThatAreNames) {
    // Each case gives a header, whether its column is text, and the 12-byte stored form. "x(1)"
    // parses to stem "X" and subscript "(1)", so stored_name writes 7 blanks, "X", "(1)" and one
    // pad blank. "CITY" with text set gets "$" in place of a subscript. "X(0)" passes because a
    // one-digit subscript may be 0; only a two-digit one must not start with 0.
    const struct {
        const char* header;
        bool text;
        const char* stored;
    } cases[] = {
        {"AGE", false, "     AGE    "},      {"  age\t", false, "     AGE    "},
        {"Sepal_L", false, " SEPAL_L    "},  {"ABCDEFGH", false, "ABCDEFGH    "},
        {"A1_2", false, "    A1_2    "},     {"x(1)", false, "       X(1) "},
        {"X(0)", false, "       X(0) "},     {"ABCDEFGH(99)", false, "ABCDEFGH(99)"},
        {"city$", true, "    CITY$   "},     {"CITY", true, "    CITY$   "},
        {"ABCDEFGH$", true, "ABCDEFGH$   "},
    };
    // ASSERT_TRUE ends the test at the first header that fails to parse and prints
    // parse_column_name's reason, so stored_name only ever sees names that parsed.
    for (const auto& c : cases) {
        ColumnName name;
        std::string why;
        ASSERT_TRUE(parse_column_name(c.header, name, why)) << c.header << ": " << why;
        EXPECT_EQ(stored_name(name, c.text), c.stored) << c.header;
    }
}

// parse_column_name checks in a fixed order: empty, first letter, subscript, other characters,
// length. Each header gets the first rule it breaks. "ABCDEFGHI(1)" has a valid subscript, which
// is cut off before the 9-character stem fails the length rule. "$" loses its trailing "$" and is
// then empty. "X(1)(2)" fails as a subscript because everything from the first "(" is taken as
// one.
TEST(DataToolNames, HeadersThatAreNot) {
    // Kept once because several headers break the same rule.
    const std::string letters = "a name holds only the letters A-Z, the digits 0-9 and \"_\"";
    const std::string subscript =
        "a subscript is one or two digits in parentheses, as in X(1) or X(12), without a "
        "leading zero";
    const struct {
        const char* header;
        std::string why;
    } cases[] = {
        {"", "a name is needed"},
        {"  ", "a name is needed"},
        {"$", "a name is needed"},
        {"1X", "a name starts with a letter"},
        {"_X", "a name starts with a letter"},
        {"(1)", "a name starts with a letter"},
        {"ABCDEFGHI", "a name has at most 8 characters (before a subscript)"},
        {"ABCDEFGHI(1)", "a name has at most 8 characters (before a subscript)"},
        {"Sepal Length", letters},
        {"X-Y", letters},
        {"A$B", letters},
        {"\xC3\xA9T\xC3\xA9", "a name starts with a letter"},
        {"\xC3\x89", "a name starts with a letter"},
        {"X(01)", subscript},
        {"X(100)", subscript},
        {"X()", subscript},
        {"X(A)", subscript},
        {"X(1", subscript},
        {"X(1)(2)", subscript},
    };
    // Each header must be refused with the exact reason, since that reason is what import prints
    // after the column.
    for (const auto& c : cases) {
        ColumnName name;
        std::string why;
        EXPECT_FALSE(parse_column_name(c.header, name, why)) << c.header;
        EXPECT_EQ(why, c.why) << c.header;
    }
}

// --rename's stem of any header: upper case, "_" for every other character
// (one for a UTF-8 character), an X before a first character that is no
// letter, at most 8 characters.
TEST(DataToolNames, RenameMakesValidStems) {
    // "2nd try" becomes "2ND_TRY", then gets an "X" because "2" is no letter, giving "X2ND_TRY".
    // "123456789" gets its "X" before the cut to 8, so it ends as "X1234567". The two bytes of the
    // multi-byte character in the "temp...rature" header give one "_", so "TEMP_RATURE" is cut to
    // "TEMP_RAT". A control byte gives "_" like any other byte. An empty stem, as for "$", gets no
    // "X".
    const struct {
        const char* header;
        const char* stem;
    } cases[] = {
        {"Sepal.Length", "SEPAL_LE"},
        {"eruptions", "ERUPTION"},
        {"Solar.R", "SOLAR_R"},
        {"extra.1", "EXTRA_1"},
        {"2nd try", "X2ND_TRY"},
        {"123456789", "X1234567"},
        {"_id", "X_ID"},
        {"  a b  ", "A_B"},
        {"city$", "CITY"},
        {"x(1)", "X_1_"},
        {"temp\xC3\xA9rature", "TEMP_RAT"},
        {"\xCE\xA9", "X_"},
        {"a\x01z", "A_Z"},
        {"", ""},
        {"$", ""},
        {"AGE", "AGE"},
    };
    for (const auto& c : cases) EXPECT_EQ(valid_stem(c.header), c.stem) << c.header;
}

// A taken name gets the first free numbered tail, cut to fit 8 characters.
TEST(DataToolNames, ClashesGetNumberedTails) {
    // unique_stem tests stem plus subscript against taken but returns only the stem. For "X" with
    // "(1)", "X(1)" is taken and "X2(1)" is not, so the result is "X2". With taken "X" and "X(2)",
    // the name "X(1)" is free. The tenth SEPAL_LE keeps 6 characters for a two-digit tail:
    // "SEPAL_" + "10". "SPECIES" has room for "2" without a cut.
    const struct {
        const char* stem;
        const char* subscript;
        std::vector<std::string> taken;
        const char* unique;
    } cases[] = {
        {"X", "", {}, "X"},
        {"X", "", {"X"}, "X2"},
        {"X", "", {"X", "X2", "X3"}, "X4"},
        {"SEPAL_LE", "", {"SEPAL_LE"}, "SEPAL_L2"},
        {"SEPAL_LE",
         "",
         {"SEPAL_LE", "SEPAL_L2", "SEPAL_L3", "SEPAL_L4", "SEPAL_L5", "SEPAL_L6", "SEPAL_L7",
          "SEPAL_L8", "SEPAL_L9"},
         "SEPAL_10"},
        {"SPECIES", "", {"SPECIES"}, "SPECIES2"},
        {"X", "(1)", {"X(1)"}, "X2"},
        {"X", "(1)", {"X", "X(2)"}, "X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unique_stem(c.stem, c.subscript, c.taken), c.unique) << c.stem;
    }
}

// Messages quote cells so that the terminal shows them as text, and only a
// short prefix of a long one.
TEST(DataToolNames, CellsAsMessagesQuoteThem) {
    // A two-byte UTF-8 character, placed below so that it straddles the 40 bytes quoted_cell
    // keeps.
    const std::string e = "\xC3\xA9";
    // 41 "c" keep 40 and get "...". With 39 "c" and the two-byte character, byte 40 is a
    // continuation byte, so utf8_cut steps back to the lead byte at 39 and drops the whole
    // character. With 38 "c" the character ends at byte 40 and stays, and only the "x" after it is
    // cut. The tab, CR, LF, escape and DEL bytes each show as "?".
    const struct {
        std::string cell;
        std::string shown;
    } cases[] = {
        {"-", "\"-\""},
        {"", "\"\""},
        {"a\tb\r\n\x1b[2J\x7f", "\"a?b???[2J?\""},
        {std::string(40, 'c'), "\"" + std::string(40, 'c') + "\""},
        {std::string(41, 'c'), "\"" + std::string(40, 'c') + "\"..."},
        {std::string(39, 'c') + e, "\"" + std::string(39, 'c') + "\"..."},
        {std::string(38, 'c') + e + "x", "\"" + std::string(38, 'c') + e + "\"..."},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_cell(c.cell), c.shown) << c.cell;
}

// import_csv returns the lines it would print about problems; an empty list means the system file
// was made.
const std::vector<std::string> no_problems;

// The first comment record import writes names the CSV file without its directory, so the source
// "dir/in.csv" below gives "Made by tavrin-data from in.csv".
std::string comments_line(const std::string& csv_name) {
    return "Made by tavrin-data from " + csv_name;
}

// What import makes, as the conformance suite's own reader sees it.
TEST(DataToolImport, FilesReadBackByTheConformanceReader) {
    TAVRIN_NEEDS_CONFORMANCE_SUITE();
    const std::string s = "\xC3\xA9";  // a two-byte UTF-8 character
    // want holds names, rows and 8-byte values. cut_texts counts texts longer than the 12 bytes
    // these expectations keep. "Carson City, NV" keeps "Carson City,". 11 "a" and the two-byte
    // character make 13 bytes, and only the 11 "a" are kept rather than split the character. 10
    // "a", the character and "b" keep their first 12 bytes. Blanks around numbers and a quoted "
    // NA " are dropped, "-1.0E36" reads as missing, and " Elko " keeps its leading blank.
    const struct {
        const char* what;
        std::string csv;
        testing::ExpectedSystemFile want;
        int cut_texts;
    } cases[] = {
        {"numbers, missing values, texts",
         "x,Y(1),city,z(12)\n"
         "1.5,+2,Reno,NA\n"
         " -.5 ,1e3,\"Carson City, NV\",\n"
         "NA,1E-2,,7.\n"
         "\" NA \",-1.0E36, Elko , 0.25e+1 \n",
         {{"X", "Y(1)", "CITY$", "Z(12)"},
          {{1.5, 2.0, std::string("Reno"), Missing{}},
           {-0.5, 1000.0, std::string("Carson City,"), Missing{}},
           {Missing{}, 0.01, std::string(""), 7.0},
           {Missing{}, Missing{}, std::string(" Elko"), 2.5}},
          8},
         1},
        {"a \"$\" keeps numbers as text; one word makes a column text",
         "ZIP$,code,n\n"
         "89501,12,1\n"
         "02134,x,\n",
         {{"ZIP$", "CODE$", "N"},
          {{std::string("89501"), std::string("12"), 1.0},
           {std::string("02134"), std::string("x"), Missing{}}},
          8},
         0},
        {"a column of empty cells is numeric",
         "A,B\r\n,1\r\nNA,2\r\n",
         {{"A", "B"}, {{Missing{}, 1.0}, {Missing{}, 2.0}}, 8},
         0},
        {"texts are cut without splitting a character",
         "T\n" + std::string(11, 'a') + s + "\n" + std::string(10, 'a') + s + "b\n" +
             std::string(13, 'b') + "\n",
         {{"T$"}, {{std::string(11, 'a')}, {std::string(10, 'a') + s}, {std::string(12, 'b')}}, 8},
         3},
    };
    // Each case must import, match the summary's counts, and then read the same through the
    // suite's own reader once written to a file; that reader gives an empty text when it agrees.
    for (const auto& c : cases) {
        std::string bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(c.csv, "dir/in.csv", {}, bytes, summary), no_problems) << c.what;
        EXPECT_EQ(summary.variables, static_cast<int>(c.want.names.size())) << c.what;
        EXPECT_EQ(summary.cases, static_cast<int>(c.want.rows.size())) << c.what;
        EXPECT_EQ(summary.cut_texts, c.cut_texts) << c.what;
        ScratchDir dir;
        testing::write_file(dir.path("OUT.SYS"), bytes);
        testing::ExpectedSystemFile want = c.want;
        // Import writes two comment records: the line naming the CSV file and a closing "$"
        // record.
        want.comments = std::vector<std::string>{comments_line("in.csv"), "$"};
        EXPECT_EQ(testing::conformance_reader_disagreement(dir.path("OUT.SYS"), want), "")
            << c.what;
    }
}

// A system file made by import, read back with the reader TAVRIN uses:
// the names as a user writes them, and each case's cells as short texts
// (a number in its shortest decimal form, "." for missing, "$" and the text
// without trailing blanks for a text).
struct ReadBack {
    // Names trimmed by short_name, so "     AGE    " reads as "AGE".
    std::vector<std::string> names;
    // Cells as strings so that whole rows compare at once: a number in shortest form, "." for
    // missing, "$" before a text.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> comments;
};

// EXPECT rather than ASSERT, so a bad header or damaged data is reported while the helper still
// returns what it read.
ReadBack read_back(const std::string& bytes) {
    ReadBack r;
    SystemFileReader reader(std::make_unique<StringByteFile>(bytes));
    SystemFileHeader h;
    EXPECT_EQ(reader.read_header(h), HeaderStatus::ok);
    for (const std::string& name : h.names) r.names.push_back(short_name(name));
    // Trailing blanks are erased from each comment record. For a record of only blanks,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole record is erased, so "$"
    // followed by 71 blanks reads as "$".
    for (std::string c : h.comments) r.comments.push_back(c.erase(c.find_last_not_of(' ') + 1));
    CaseValues c;
    while (reader.read_case(h, c)) {
        std::vector<std::string> row;
        for (std::size_t j = 0; j < h.names.size(); ++j) {
            // The "$" prefix keeps the text "1" ("$1") apart from the number 1 ("1").
            if (is_text_name(h.names[j])) {
                std::string t = c.texts[j];
                row.push_back("$" + t.erase(t.find_last_not_of(' ') + 1));
            } else if (c.values[j] == missing_value) {
                row.push_back(".");
            } else {
                // to_chars without a format gives the shortest text that reads back to the same
                // double, e.g. "0.1" or "1e+20"; 32 bytes hold any double in that form.
                char buf[32];
                row.push_back(std::string(buf, std::to_chars(buf, buf + 32, c.values[j]).ptr));
            }
        }
        r.rows.push_back(row);
    }
    // read_case also stops at a cut case record, so only this check tells a damaged file from a
    // short one.
    EXPECT_FALSE(reader.data_damaged());
    return r;
}

// One run of expect_imports. renamed and notes default to empty, so a case that leaves them out
// expects import to rename nothing and note nothing.
struct ImportCase {
    const char* what;
    std::string csv;
    ImportOptions options;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> renamed = {};
    std::vector<std::string> notes = {};
};

// A failed ASSERT returns from this helper only, so a calling loop goes on with its next case.
void expect_imports(const ImportCase& c) {
    std::string bytes;
    ImportSummary summary;
    ASSERT_EQ(import_csv(c.csv, "in.csv", c.options, bytes, summary), no_problems) << c.what;
    const ReadBack r = read_back(bytes);
    EXPECT_EQ(r.names, c.names) << c.what;
    EXPECT_EQ(r.rows, c.rows) << c.what;
    EXPECT_EQ(summary.renamed, c.renamed) << c.what;
    EXPECT_EQ(summary.notes, c.notes) << c.what;
    // The summary's counts must agree with what the reader found.
    EXPECT_EQ(summary.variables, static_cast<int>(c.names.size())) << c.what;
    EXPECT_EQ(summary.cases, static_cast<int>(c.rows.size())) << c.what;
}

// Options with only rename set, for cases written as brace lists.
ImportOptions renaming() {
    ImportOptions o;
    o.rename = true;
    return o;
}

// --rename: a header that is a name keeps it (upper-cased), any other gets
// a valid stem, an empty one its column's number, and a name taken by an
// earlier column a numbered tail. Every header that differs from its name
// is listed.
TEST(DataToolImport, RenameGivesEveryColumnAValidUniqueName) {
    // "Sepal.Leaf" also becomes "SEPAL_LE", which column 1 holds, so it gets "SEPAL_L2". "x" is a
    // valid name but differs from its header once upper-cased, so it is listed, and "X" then
    // clashes and becomes "X2". The empty seventh header becomes "V7". "y(1)" holds text, and a
    // text name has no subscript, so its stem "Y_1_" gets "$".
    const ImportCase cases[] = {
        {"rules and clashes",
         "Sepal.Length,Sepal.Leaf,2nd,abcdefghij,x,X,,id$,y(1)\n1,2,3,4,5,6,7,abc,text\n",
         renaming(),
         {"SEPAL_LE", "SEPAL_L2", "X2ND", "ABCDEFGH", "X", "X2", "V7", "ID$", "Y_1_$"},
         {{"1", "2", "3", "4", "5", "6", "7", "$abc", "$text"}},
         {"\"Sepal.Length\" -> SEPAL_LE", "\"Sepal.Leaf\" -> SEPAL_L2", "\"2nd\" -> X2ND",
          "\"abcdefghij\" -> ABCDEFGH", "\"x\" -> X", "\"X\" -> X2", "\"\" -> V7", "\"id$\" -> ID$",
          "\"y(1)\" -> Y_1_$"}},
        {"a tail passes over a name a later column has",
         "a,a,A2,a\n1,2,3,4\n",
         renaming(),
         {"A", "A3", "A2", "A4"},
         {{"1", "2", "3", "4"}},
         {"\"a\" -> A", "\"a\" -> A3", "\"a\" -> A4"}},
        {"tails of two digits",
         "Sepal.Length,Sepal.Length,Sepal.Length,Sepal.Length,Sepal.Length,Sepal.Length,"
         "Sepal.Length,Sepal.Length,Sepal.Length,Sepal.Length,Sepal.Length\n" +
             std::string(10, ',') + "\n",
         renaming(),
         {"SEPAL_LE", "SEPAL_L2", "SEPAL_L3", "SEPAL_L4", "SEPAL_L5", "SEPAL_L6", "SEPAL_L7",
          "SEPAL_L8", "SEPAL_L9", "SEPAL_10", "SEPAL_11"},
         {std::vector<std::string>(11, ".")},
         {"\"Sepal.Length\" -> SEPAL_LE", "\"Sepal.Length\" -> SEPAL_L2",
          "\"Sepal.Length\" -> SEPAL_L3", "\"Sepal.Length\" -> SEPAL_L4",
          "\"Sepal.Length\" -> SEPAL_L5", "\"Sepal.Length\" -> SEPAL_L6",
          "\"Sepal.Length\" -> SEPAL_L7", "\"Sepal.Length\" -> SEPAL_L8",
          "\"Sepal.Length\" -> SEPAL_L9", "\"Sepal.Length\" -> SEPAL_10",
          "\"Sepal.Length\" -> SEPAL_11"}},
        {"names as written are kept, and not listed",
         "AGE,X(1),CITY$\n30,1,Reno\n",
         renaming(),
         {"AGE", "X(1)", "CITY$"},
         {{"30", "1", "$Reno"}}},
    };
    // In the second case the second "a" passes over "A2" because column 3 keeps that name as
    // written. Names kept as written are thus taken before any tail is chosen, giving "A3" and
    // then "A4". In the third case eleven clashes reach two-digit tails.
    for (const ImportCase& c : cases) expect_imports(c);
}

// R's row names (a first column with an empty header) are passed over with
// a note, or kept as the text variable ROWNAME.
TEST(DataToolImport, RowNames) {
    // R's CSV form: a quoted empty first header over a column of quoted row numbers.
    const std::string r_csv = "\"\",\"x\",\"y\"\n\"1\",1.5,2\n\"2\",NA,3\n";
    const std::string note =
        "column 1 has no name: row names, as R writes them, passed over (--keep-row-names "
        "keeps them as the text variable ROWNAME)";
    ImportOptions keep;
    keep.keep_row_names = true;
    ImportOptions keep_renaming = renaming();
    keep_renaming.keep_row_names = true;
    // A kept row-name column takes ROWNAME$. The numeric header "ROWNAME" then clashes with it and
    // becomes "ROWNAME2", so a stem held by a text column is taken for a numeric one too. A header
    // of blanks counts as empty.
    const ImportCase cases[] = {
        {"passed over", r_csv, {}, {"X", "Y"}, {{"1.5", "2"}, {".", "3"}}, {}, {note}},
        {"passed over, renaming",
         r_csv,
         renaming(),
         {"X", "Y"},
         {{"1.5", "2"}, {".", "3"}},
         {"\"x\" -> X", "\"y\" -> Y"},
         {note}},
        {"kept", r_csv, keep, {"ROWNAME$", "X", "Y"}, {{"$1", "1.5", "2"}, {"$2", ".", "3"}}},
        {"kept, renaming",
         "\"\",\"ROWNAME\"\n\"Mazda RX4\",21\n",
         keep_renaming,
         {"ROWNAME$", "ROWNAME2"},
         {{"$Mazda RX4", "21"}},
         {"\"\" -> ROWNAME$", "\"ROWNAME\" -> ROWNAME2"}},
        {"blanks are an empty header too", " ,X\nr1,1\n", {}, {"X"}, {{"1"}}, {}, {note}},
    };
    for (const ImportCase& c : cases) expect_imports(c);

    // In a file of one column the empty header is no row name.
    std::string bytes;
    // With a single column there is nothing to pass over, so the empty header is a bad name: its
    // problem, then the summary with the --rename hint.
    ImportSummary summary;
    EXPECT_EQ(import_csv("\"\"\n1\n", "in.csv", {}, bytes, summary),
              (std::vector<std::string>{
                  "in.csv, column 1 (\"\"): a name is needed",
                  "in.csv: 1 problem, nothing written; --rename makes valid, unique names of the "
                  "headers"}));
}

// Delimiters found from the header row or given, a byte-order mark, CR LF
// line ends, and quoted fields with delimiters, doubled quotes and line
// breaks inside.
TEST(DataToolImport, DelimitersAndEncodings) {
    // A given delimiter replaces the one found from the header row; the ',' case is run with
    // rename by the loop below.
    ImportOptions bar;
    bar.delimiter = '|';
    ImportOptions comma;
    comma.delimiter = ',';
    // Semicolons found in the header row let "61,5" read as 61.5, while in a tab file "1,5" is no
    // number and makes its column text with a note. The quoted "Ann; Jr." keeps its semicolon,
    // doubled quotes become one, and line breaks inside quotes are kept as LF or CR LF. A
    // byte-order mark before the first header is passed over.
    const ImportCase cases[] = {
        {"semicolons, byte-order mark, CR LF, decimal commas",
         "\xEF\xBB\xBFname$;weight;height\r\n\"Ann; Jr.\";61,5;172\r\n\"Bo "
         "\"\"B\"\"\";70;180.25\r\n",
         {},
         {"NAME$", "WEIGHT", "HEIGHT"},
         {{"$Ann; Jr.", "61.5", "172"}, {"$Bo \"B\"", "70", "180.25"}}},
        {"tabs", "a\tb\n1.5\t-2\n", {}, {"A", "B"}, {{"1.5", "-2"}}},
        {"a delimiter given", "a|b\n1|2\n", bar, {"A", "B"}, {{"1", "2"}}},
        {"commas given where semicolons are found",
         "A;B,C\n1;2,3\n",
         comma,
         {"A_B$", "C"},
         {{"$1;2", "3"}},
         {"\"A;B\" -> A_B$"}},
        {"line breaks inside quotes, LF and CR LF",
         "T,N\r\n\"two\nlines\",1\r\n\"cr\r\nlf\",2\r\n\"a,b\",3\r\n",
         {},
         {"T$", "N"},
         {{"$two\nlines", "1"}, {"$cr\r\nlf", "2"}, {"$a,b", "3"}}},
        {"a decimal comma is text where commas do not separate",
         "a\tb\n1,5\t2\n3\t4\n",
         {},
         {"A$", "B"},
         {{"$1,5", "2"}, {"$3", "4"}},
         {},
         {"column 1 (A) is text: line 2 has \"1,5\""}},
    };
    // c is a copy, so its options can change without touching the array.
    for (ImportCase c : cases) {
        // Under a forced comma the header "A;B" is no valid name, so this case needs --rename.
        // That gives "A_B$" because the column holds the text "1;2".
        if (c.options.delimiter == ',') c.options.rename = true;
        expect_imports(c);
    }
}

// The marks of missing values: NA and the empty cell unless --na names
// others (the empty cell always stays one); a column with numbers that
// other cells make text is named with its first such cell.
TEST(DataToolImport, MissingValueMarks) {
    // Cells are matched to marks after trimming: " . " is the mark "." when --na names it, and
    // otherwise text that keeps its leading blank as " .".
    const std::string csv = "DAY,RAIN,TEMP\n1,0.5,12\n2,.,-\n3,NA,\n4, . ,14\n";
    ImportOptions dots;
    dots.missing_marks = {"NA", ".", "-"};
    ImportOptions dash;
    dash.missing_marks = {"-"};
    const ImportCase cases[] = {
        {"NA and empty",
         csv,
         {},
         {"DAY", "RAIN$", "TEMP$"},
         {{"1", "$0.5", "$12"}, {"2", "$.", "$-"}, {"3", "$NA", "$"}, {"4", "$ .", "$14"}},
         {},
         {"column 2 (RAIN) is text: line 3 has \".\"",
          "column 3 (TEMP) is text: line 3 has \"-\""}},
        {"NA, dot and dash",
         csv,
         dots,
         {"DAY", "RAIN", "TEMP"},
         {{"1", "0.5", "12"}, {"2", ".", "."}, {"3", ".", "."}, {"4", ".", "14"}}},
        {"dash only: NA is text",
         csv,
         dash,
         {"DAY", "RAIN$", "TEMP"},
         {{"1", "$0.5", "12"}, {"2", "$.", "."}, {"3", "$NA", "."}, {"4", "$ .", "14"}},
         {},
         {"column 2 (RAIN) is text: line 3 has \".\""}},
        {"no note for a column of words, or one that asks for text",
         "NAME,CODE$\nAnn,1\nBo,x\n",
         {},
         {"NAME$", "CODE$"},
         {{"$Ann", "$1"}, {"$Bo", "$x"}}},
    };
    for (const ImportCase& c : cases) expect_imports(c);
}

// A refused file gets every problem in one run: the problems of columns
// each, those of rows in line order up to ten of a kind and then how many
// more, and a last line that counts them.
TEST(DataToolImport, ReportsEveryProblemAtOnce) {
    const std::string letters = "a name holds only the letters A-Z, the digits 0-9 and \"_\"";
    // Three header problems and one ragged row in the first case below.
    const std::string summing = "in.csv: 4 problems, nothing written";
    const std::string hint = "; --rename makes valid, unique names of the headers";
    std::string ragged = "A,B\n";
    for (int i = 0; i < 14; ++i) ragged += "1\n";
    std::vector<std::string> ragged_lines;
    for (int line = 2; line <= 11; ++line) {
        ragged_lines.push_back("in.csv, line " + std::to_string(line) +
                               ": 1 field where the header has 2");
    }
    ragged_lines.push_back("in.csv: and 4 more rows with the wrong number of fields");
    ragged_lines.push_back("in.csv: 14 problems, nothing written");
    // quoted_cell keeps 40 bytes of this cell: "a", the tab as "?", "b", the escape as "?" and 36
    // of the "c", then "...".
    const std::string odd = "a\tb\x1b" + std::string(50, 'c');
    const struct {
        const char* what;
        std::string csv;
        bool rename;
        std::vector<std::string> lines;
    } cases[] = {
        {"three bad headers and a ragged row",
         "id,Sepal.Length,2nd,abcdefghij\n1,2,3,4\n5,6,7\n",
         false,
         {"in.csv, column 2 (\"Sepal.Length\"): " + letters,
          "in.csv, column 3 (\"2nd\"): a name starts with a letter",
          "in.csv, column 4 (\"abcdefghij\"): a name has at most 8 characters (before a subscript)",
          "in.csv, line 3: 3 fields where the header has 4", summing + hint}},
        {"the same, renaming",
         "id,Sepal.Length,2nd,abcdefghij\n1,2,3,4\n5,6,7\n",
         true,
         {"in.csv, line 3: 3 fields where the header has 4", "in.csv: 1 problem, nothing written"}},
        {"ten rows of a kind, then a count", ragged, false, ragged_lines},
        {"kinds in line order",
         "A,B\n1,2,3\n\"x\"y,1e999\n4\n",
         false,
         {"in.csv, line 2: 3 fields where the header has 2",
          "in.csv, line 3: text after the closing quote of a field",
          "in.csv, line 3, column 2: 1e999 is beyond the range of 64-bit reals",
          "in.csv, line 4: 1 field where the header has 2", summing}},
        {"a cell quoted as the terminal can show it",
         "X(1),Y Z\n1,2\n\"" + odd + "\",3\n",
         false,
         {"in.csv, column 1 (\"X(1)\") holds text (\"a?b?" + std::string(36, 'c') +
              "\"... on line 3), and a text variable's name has no subscript",
          "in.csv, column 2 (\"Y Z\"): " + letters, "in.csv: 2 problems, nothing written" + hint}},
        {"a long number cut",
         "A\n1" + std::string(400, '0') + "\n",
         false,
         {"in.csv, line 2, column 1: 1" + std::string(39, '0') +
              "... is beyond the range of 64-bit reals",
          "in.csv: 1 problem, nothing written"}},
    };
    for (const auto& c : cases) {
        ImportOptions options;
        options.rename = c.rename;
        // Starts as "untouched", so the check after the import shows that a refused import writes
        // nothing into it.
        std::string bytes = "untouched";
        ImportSummary summary;
        EXPECT_EQ(import_csv(c.csv, "in.csv", options, bytes, summary), c.lines) << c.what;
        EXPECT_EQ(bytes, "untouched") << c.what;
    }
}

// The names --rename made are kept in comment records, long headers over
// several of them, and come back exactly: in info, and as export's header
// row with --rename-back.
TEST(DataToolImport, RenamedHeadersKeptInTheFile) {
    // 58 characters, then a quote: in the record `WEIGHT_K <- "...` the
    // doubled quote falls across the end of the first record.
    const std::string weight = "weight " + std::string(51, 'k') + "\"new\" scale, in kg";
    // The header as CSV writes it: quoted, with its inner quotes doubled, beside a header holding
    // a control byte.
    const std::string csv = "\"" + std::string("weight ") + std::string(51, 'k') +
                            "\"\"new\"\" scale, in kg\",a\x01z,Sepal.Length,AGE\n1,2,3,4\n";
    std::string bytes;
    ImportSummary summary;
    ASSERT_EQ(import_csv(csv, "dir/in.csv", renaming(), bytes, summary), no_problems);
    const ReadBack r = read_back(bytes);
    EXPECT_EQ(r.names, (std::vector<std::string>{"WEIGHT_K", "A_Z", "SEPAL_LE", "AGE"}));
    // In the record, the "WEIGHT_K" prefix up to the opening quote is 13 bytes and the header's
    // first part is 58. The first of the doubled quotes is therefore byte 72, the last of a full
    // record, and the second starts the "+" record. AGE was already a name, so it has no record.
    EXPECT_EQ(r.comments, (std::vector<std::string>{
                              "Made by tavrin-data from in.csv",
                              "Names made by tavrin-data import --rename (NAME <- \"CSV header\"):",
                              "WEIGHT_K <- \"weight " + std::string(51, 'k') + "\"",
                              "+\"new\"\" scale, in kg\"", "A_Z <- \"a\x01z\"",
                              "SEPAL_LE <- \"Sepal.Length\"", "$"}));
    // renamed_headers must join the records across that split pair and undouble the quotes, giving
    // each header back byte for byte.
    EXPECT_EQ(renamed_headers(r.comments),
              (std::vector<std::pair<std::string, std::string>>{
                  {"WEIGHT_K", weight}, {"A_Z", "a\x01z"}, {"SEPAL_LE", "Sepal.Length"}}));

    // info shows renamed headers as quoted_cell does: "weight " and 33 "k" fill the 40 bytes, and
    // the control byte shows as "?".
    std::string text;
    ASSERT_EQ(describe_system_file(bytes, "F.SYS", text), "");
    EXPECT_EQ(text,
              "File:       F.SYS\n"
              "Variables:  4 (4 numeric, 0 text)\n"
              "File kind:  1 (rectangular data)\n"
              "Values:     64-bit reals (value type 2)\n"
              "Comments:   7 records\n"
              "Cases:      1\n"
              "Names:      WEIGHT_K A_Z SEPAL_LE AGE\n"
              "Renamed:    \"weight " +
                  std::string(33, 'k') +
                  "\"... -> WEIGHT_K\n"
                  "            \"a?z\" -> A_Z\n"
                  "            \"Sepal.Length\" -> SEPAL_LE\n");

    // With rename-back set, export heads the columns with the original headers, quoted as the CSV
    // had them, so the whole CSV comes back. Without it, the stored names head the columns.
    std::string back, plain;
    std::vector<std::string> warnings;
    ASSERT_EQ(export_csv(bytes, "F.SYS", back, warnings, true), "");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(back, csv);
    ASSERT_EQ(export_csv(bytes, "F.SYS", plain, warnings), "");
    EXPECT_EQ(plain, "WEIGHT_K,A_Z,SEPAL_LE,AGE\n1,2,3,4\n");
}

// Comment records that are not --rename's give no names back.
TEST(DataToolImport, OtherCommentsHoldNoRenamedHeaders) {
    const std::string intro = "Names made by tavrin-data import --rename (NAME <- \"CSV header\"):";
    // Reading stops at the "$" record, so a record after it gives nothing. "X <- \"x" is followed
    // by a record that does not start with "+", so the header is never closed and nothing is
    // returned. In the last case the two quotes are a pair, leaving the header open at the end.
    const struct {
        const char* what;
        std::vector<std::string> comments;
        std::vector<std::pair<std::string, std::string>> renamed;
    } cases[] = {
        {"none", {}, {}},
        {"no first record", {"X <- \"x\"", "$"}, {}},
        {"ends at the $ record", {intro, "X <- \"x\"", "$", "Y <- \"y\""}, {{"X", "x"}}},
        {"a header never closed", {intro, "X <- \"x", "Y <- \"y\""}, {}},
        {"a quote at the end of the last record", {intro, "X <- \"x\"\"", "$"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(renamed_headers(c.comments), c.renamed) << c.what;
}

// list: case numbers, names over their columns, numbers to the right and
// texts to the left (by characters, not bytes), missing values as ".".
TEST(DataToolList, ShowsTheCasesAsATable) {
    // The control byte in the third name shows as "?", and the two-byte character in the second
    // takes one column.
    const std::string csv = "X,NAME$,Y\n1.5,Ann,NA\n-20,Zo\xC3\xAB,3\n,\"Carla\x01Jones\",0.25\n";
    std::string bytes;
    ImportSummary summary;
    ASSERT_EQ(import_csv(csv, "in.csv", {}, bytes, summary), no_problems);
    // Widths are taken over all three cases: X is 3 ("1.5", "-20"), NAME$ is 11 ("Carla?Jones"), Y
    // is 4 ("0.25"), and case numbers need 1. X therefore has 1 + 2 + 2 blanks before it: the
    // number column, the separator, and its padding on the left.
    const std::string head = "     X  NAME$           Y\n";
    // "Ann" gets 8 blanks of padding, then the two-blank separator, then 3 before "."; the
    // multi-byte name also gets 8, since width is counted in characters.
    const std::string rows[] = {
        "1  1.5  Ann             .\n",
        "2  -20  Zo\xC3\xAB             3\n",
        "3    .  Carla?Jones  0.25\n",
    };
    // Widths come only from the cases shown. With 2, NAME$ shrinks to 5 and Y to 1. With 0, only
    // the names set widths, and the count line reports all 3. Asking for 9 of 3 shows all with no
    // count line, as -1 does.
    const struct {
        long most;
        std::string text;
    } cases[] = {
        {-1, head + rows[0] + rows[1] + rows[2]},
        {3, head + rows[0] + rows[1] + rows[2]},
        {9, head + rows[0] + rows[1] + rows[2]},
        {2, "     X  NAME$  Y\n1  1.5  Ann    .\n2  -20  Zo\xC3\xAB    3\n(1 more case)\n"},
        {0, "   X  NAME$  Y\n(3 more cases)\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        ASSERT_EQ(list_cases(bytes, "F.SYS", c.most, text), "") << c.most;
        EXPECT_EQ(text, c.text) << c.most;
    }
}

// CSV written in the form export uses comes back byte for byte; other CSV
// comes back in that form.
TEST(DataToolExport, RoundTripsThroughASystemFile) {
    // The canonical case covers "-0", the smallest subnormal 5e-324, the exponent form "1e+20", an
    // empty text field, and quoting of commas and doubled quotes. Other input comes back in
    // export's form: "5.10" as 5.1, "1E2" as 100, blanks around names and numbers dropped, a blank
    // line in a two-column file skipped, and -1e36 written as NA.
    const struct {
        const char* what;
        std::string csv;
        std::string exported;
    } cases[] = {
        {"canonical",
         "X,Y(1),CITY$\n1.5,-2,Reno\nNA,3,\n0.1,1e+20,\"a,b\"\n-0,5e-324,\"say \"\"x\"\"\"\n", ""},
        {"an empty numeric field is NA", "X,Y\n,3\n", "X,Y\nNA,3\n"},
        {"iris rows", "SEPALLEN,SEPALWID,SPECIES$\n5.1,3.5,setosa\n7,3.2,versicolor\n", ""},
        {"other spellings", "x , y\r\n5.10,NA\r\n\r\n1E2, 3 \r\n", "X,Y\n5.1,NA\n100,3\n"},
        {"texts lose trailing blanks, keep leading ones", "T\n\"  a  \"\nb   \n",
         "T$\n\"  a\"\nb\n"},
        {"the missing-value code itself", "M\n-1e36\n-1.0E+36\n1\n", "M\nNA\nNA\n1\n"},
        {"one column of empty texts", "T$\n\"\"\n\"\"\n", ""},
        {"one column: an empty line is a missing value", "\n\nX\n1\n\n3\n\n", "X\n1\nNA\n3\nNA\n"},
    };
    // Leading blanks of a text survive, so export quotes "  a". In a single column an empty data
    // line is a missing value, while empty lines before the header are passed over.
    for (const auto& c : cases) {
        std::string bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(c.csv, "in.csv", {}, bytes, summary), no_problems) << c.what;
        std::string csv;
        std::vector<std::string> warnings;
        ASSERT_EQ(export_csv(bytes, "OUT.SYS", csv, warnings), "") << c.what;
        // An empty expected text means the CSV must come back unchanged.
        EXPECT_EQ(csv, c.exported.empty() ? c.csv : c.exported) << c.what;
        EXPECT_TRUE(warnings.empty()) << c.what;
    }
}

// Export then import gives the numbers TAVRIN computes on: 32-bit values as
// their 64-bit widening, and values that are no numbers as missing values,
// with a warning for each variable that had some.
TEST(DataToolExport, ImportOfTheExportReadsTheSameNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows mix values a 32-bit real cannot hold exactly (0.1, 1/3), the missing code -1e36,
    // 3e38 near the 32-bit limit, NaN and both infinities. B has one NaN and C three values that
    // are no numbers, which sets the warning counts below.
    const std::vector<std::vector<double>> rows = {
        {0.1, 1.0 / 3.0, nan}, {-1.0e36, 3.0e38, -inf}, {1.0e-30, nan, inf}, {-2.5, 7.0, 1.0}};
    // Names in the 12-byte stored form SystemFileWriter is given.
    const std::vector<std::string> names = {"       A    ", "       B    ", "       C    "};
    // The same rows are written once with 4-byte and once with 8-byte values.
    for (int value_bytes : {4, 8}) {
        std::string original;
        SystemFileWriter writer(std::make_unique<StringByteFile>(&original), names,
                                {value_bytes, {}});
        for (const auto& row : rows) writer.write_case({row, {}});
        ASSERT_TRUE(writer.close());
        std::string csv, again;
        std::vector<std::string> warnings;
        ASSERT_EQ(export_csv(original, "IN.SYS", csv, warnings), "");
        EXPECT_EQ(warnings, (std::vector<std::string>{
                                "variable B has 1 value that is not a number (NaN or infinite), "
                                "written as missing",
                                "variable C has 3 values that are not a number (NaN or infinite), "
                                "written as missing"}))
            << value_bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(csv, "in.csv", {}, again, summary), no_problems) << csv;
        SystemFileReader before(std::make_unique<StringByteFile>(original));
        SystemFileReader after(std::make_unique<StringByteFile>(again));
        SystemFileHeader hb, ha;
        ASSERT_EQ(before.read_header(hb), HeaderStatus::ok);
        ASSERT_EQ(after.read_header(ha), HeaderStatus::ok);
        CaseValues b, a;
        while (before.read_case(hb, b)) {
            ASSERT_TRUE(after.read_case(ha, a));
            for (std::size_t j = 0; j < names.size(); ++j) {
                // Values that are no numbers come back missing and every other value unchanged, so
                // export must print each value in a form that reads back to the same double the
                // reader gave.
                const double want = std::isfinite(b.values[j]) ? b.values[j] : missing_value;
                EXPECT_EQ(a.values[j], want) << value_bytes << " bytes, " << csv;
            }
        }
        // The re-imported file must end where the original did.
        EXPECT_FALSE(after.read_case(ha, a));
    }
}

// The example iris file: four numeric variables and the species as text.
TEST(DataToolInfo, DescribesTheIrisFile) {
    const std::string iris = testing::read_file(TAVRIN_SOURCE_DIR "/examples/IRIS.SYS");
    std::string text;
    ASSERT_EQ(describe_system_file(iris, "IRIS.SYS", text), "");
    EXPECT_EQ(text,
              "File:       IRIS.SYS\n"
              "Variables:  5 (4 numeric, 1 text)\n"
              "File kind:  1 (rectangular data)\n"
              "Values:     64-bit reals (value type 2)\n"
              "Comments:   2 records\n"
              "Cases:      150\n"
              "Names:      SEPALLEN SEPALWID PETALLEN PETALWID SPECIES$\n");
}

// Files made here from the format's rules: other kinds, widths and names.
TEST(DataToolInfo, DescribesOtherFiles) {
    // A record as these files hold it: its bytes between two copies of their length, one byte
    // each, so a record built here stays under 256 bytes.
    auto record = [](const std::string& r) {
        const char n = static_cast<char>(r.size());
        return n + r + n;
    };
    // Three values, each written as a low byte and a zero byte.
    auto triple = [](int a, int b, int c) {
        return std::string{static_cast<char>(a), '\0', static_cast<char>(b), '\0',
                           static_cast<char>(c), '\0'};
    };
    // "  ODD NAME  " is no name a user could write, so info quotes it whole in the Names line.
    const std::string x = "       X    ", odd = "  ODD NAME  ", text = "    CITY$   ";
    const std::string four(4, '\0');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;  // lines 2 to 7
    } cases[] = {
        {"32-bit, no comments, one damaged case",
         "K" + record(triple(3, 1, 1)) + record(x) + record(odd) + record(text) +
             record(four + four + std::string(12, 'c')) + record(four) + "\x82",
         {"Variables:  3 (2 numeric, 1 text)", "File kind:  1 (rectangular data)",
          "Values:     32-bit reals (value type 1)", "Comments:   none",
          "Cases:      1, then a damaged case record", "Names:      X \"  ODD NAME  \" CITY$"}},
        {"another kind",
         "K" + record(triple(30, 0, 0)) + record(std::string(72, 'a')) +
             record("$" + std::string(71, ' ')) + record(triple(1, 3, 2)) + record(x) + "\x82",
         {"Variables:  1 (1 numeric, 0 text)",
          "File kind:  3 (not rectangular data: TAVRIN does not use the file)",
          "Values:     64-bit reals (value type 2)", "Comments:   2 records", "Cases:      0",
          "Names:      X"}},
        {"comment records shorter than 72 bytes, another writer's",
         "K" + record(triple(30, 0, 0)) + record("Short note") + record("$") +
             record(triple(1, 1, 2)) + record(x) + record(std::string(8, '\0')) + "\x82",
         {"Variables:  1 (1 numeric, 0 text)", "File kind:  1 (rectangular data)",
          "Values:     64-bit reals (value type 2)", "Comments:   2 records", "Cases:      1",
          "Names:      X"}},
    };
    for (const auto& c : cases) {
        std::string got;
        ASSERT_EQ(describe_system_file(c.bytes, "F.SYS", got), "") << c.what;
        // The File line shows the name passed in, not anything from the bytes.
        std::string want = "File:       F.SYS\n";
        for (const std::string& line : c.lines) want += line + "\n";
        EXPECT_EQ(got, want) << c.what;
    }
}

// Names enough to wrap the list: the lines stay within 79 characters.
TEST(DataToolInfo, LongNameListsWrap) {
    // 256 columns, the most a system file holds, over one row of 256 empty fields, so every
    // variable is numeric and missing.
    std::string csv;
    for (int i = 0; i < 256; ++i) csv += (i ? "," : "") + std::string("VAR_") + std::to_string(i);
    csv += "\n" + std::string(255, ',') + "\n";
    std::string bytes, text;
    ImportSummary summary;
    ASSERT_EQ(import_csv(csv, "wide.csv", {}, bytes, summary), no_problems);
    ASSERT_EQ(describe_system_file(bytes, "WIDE.SYS", text), "");
    std::istringstream lines(text);
    std::string line, names;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        // The label column is 12 wide ("Names:" and six blanks). substr(11) keeps the blank before
        // each line's first name, so the pieces join into " VAR_0 VAR_1 ..." only when every line
        // breaks between names.
        if (line.rfind("Names:", 0) == 0 || line.rfind("     ", 0) == 0) names += line.substr(11);
    }
    std::string expected;
    for (int i = 0; i < 256; ++i) expected += " VAR_" + std::to_string(i);
    EXPECT_EQ(names, expected);
}

// A run's exit status and what it wrote to each stream.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the tool in this process, into string streams instead of the terminal.
ToolRun run_tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = run_data_tool(args, out, err);
    return {status, out.str(), err.str()};
}

// A CSV file that cannot become a system file: exit status 1, the problem
// and the summary line, and no new file beside it; an older file of the
// output's name stays.
TEST(DataToolCommandLine, BadCsvLeavesNoFile) {
    std::string wide;
    // 300 headers, "V0" to "V299", for the cases over the 256-variable limit.
    for (int i = 0; i < 300; ++i) wide += (i ? "," : "") + std::string("V") + std::to_string(i);
    const std::string rename = "; --rename makes valid, unique names of the headers";
    const struct {
        const char* what;
        std::string csv;
        std::string message;  // after "tavrin-data: PATH"
        std::string hint;     // after the summary line's "nothing written"
    } cases[] = {
        {"ragged row", "A,B\n1,2\n3\n4,5\n", ", line 3: 1 field where the header has 2", ""},
        {"long row", "A,B\n1,2,3\n", ", line 2: 3 fields where the header has 2", ""},
        {"bad name", "AGE,Sepal Length\n1,2\n",
         ", column 2 (\"Sepal Length\"): a name holds only the letters A-Z, the digits 0-9 and "
         "\"_\"",
         rename},
        {"name too long", "PETALLENGTH\n1\n",
         ", column 1 (\"PETALLENGTH\"): a name has at most 8 characters (before a subscript)",
         rename},
        {"no name", "A,,C\n1,2,3\n", ", column 2 (\"\"): a name is needed", rename},
        {"300 columns", wide + "\n" + std::string(299, ',') + "\n",
         " has 300 columns; a system file holds at most 256 variables", ""},
        // Names are looked at only in a file that can be written: one
        // problem, whatever the 300 headers hold.
        {"300 columns, two of one name", "V1," + wide + "\n" + std::string(300, ',') + "\n",
         " has 301 columns; a system file holds at most 256 variables", ""},
        {"unterminated quote", "A,B\n1,\"2\n3,4\n", ", line 2: a quoted field is not closed", ""},
        {"empty file", "", " is empty: a header row of names is needed", ""},
        {"only empty lines", "\n\r\n", " is empty: a header row of names is needed", ""},
        {"header only", "A,B\n", " has a header row but no rows of data", ""},
        {"same name twice", "a,B,A\n1,2,3\n", ": columns 1 and 3 have the same name, A", rename},
        {"text with a subscript", "X(1)\n1\nabc\n",
         ", column 1 (\"X(1)\") holds text (\"abc\" on line 3), and a text variable's name has no "
         "subscript",
         rename},
        {"\"$\" with a subscript", "X(1)$\n1\n",
         ", column 1 (\"X(1)$\") is a text column, and a text variable's name has no subscript",
         rename},
        {"number out of range", "A\n1\n1e999\n",
         ", line 3, column 1: 1e999 is beyond the range of 64-bit reals", ""},
        {"number that would be zero", "A\n1\n-1e-400\n",
         ", line 3, column 1: -1e-400 is beyond the range of 64-bit reals", ""},
    };
    // Each case gets a fresh directory holding the CSV and an older OLD.SYS. Import runs once to a
    // new name and once over OLD.SYS, and both runs must fail the same way. Every case has exactly
    // one problem, so the summary says "1 problem".
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string in = dir.path("in.csv");
        testing::write_file(in, c.csv);
        testing::write_file(dir.path("OLD.SYS"), "old");
        for (const char* out : {"NEW.SYS", "OLD.SYS"}) {
            ToolRun r = run_tool({"import", in, dir.path(out)});
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.err, "tavrin-data: " + in + c.message + "\ntavrin-data: " + in +
                                 ": 1 problem, nothing written" + c.hint + "\n")
                << c.what;
            EXPECT_EQ(r.out, "") << c.what;
            // Only the two files remain: no new output file and nothing left by the failed write.
            EXPECT_EQ(dir.files(), (std::vector<std::string>{"OLD.SYS", "in.csv"})) << c.what;
            EXPECT_EQ(testing::read_file(dir.path("OLD.SYS")), "old") << c.what;
        }
    }
}

// CSV file to system file to CSV file through the command line.
TEST(DataToolCommandLine, ImportExportInfo) {
    ScratchDir dir;
    const std::string csv = "WEIGHT,HEIGHT,NAME$\n61.5,172,Ann\nNA,180,\"Bo, Jr.\"\n";
    testing::write_file(dir.path("people.csv"), csv);
    // An older PEOPLE.SYS, which the successful import below replaces.
    testing::write_file(dir.path("PEOPLE.SYS"), "an older file, replaced");

    ToolRun import = run_tool({"import", dir.path("people.csv"), dir.path("PEOPLE.SYS")});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "Wrote " + dir.path("PEOPLE.SYS") + ": 3 variables (1 text), 2 cases.\n");
    EXPECT_EQ(import.err, "");
    EXPECT_EQ(testing::conformance_reader_disagreement(
                  dir.path("PEOPLE.SYS"),
                  {{"WEIGHT", "HEIGHT", "NAME$"},
                   {{61.5, 172.0, std::string("Ann")}, {Missing{}, 180.0, std::string("Bo, Jr.")}},
                   8,
                   std::vector<std::string>{comments_line("people.csv"), "$"}}),
              "");

    ToolRun to_stdout = run_tool({"export", dir.path("PEOPLE.SYS")});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, csv);
    // "-" as the output means standard output, as no output name does.
    EXPECT_EQ(run_tool({"export", dir.path("PEOPLE.SYS"), "-"}).out, csv);

    ToolRun to_file = run_tool({"export", dir.path("PEOPLE.SYS"), dir.path("back.csv")});
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    // Export to a file prints nothing to standard output.
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(testing::read_file(dir.path("back.csv")), csv);

    ToolRun info = run_tool({"info", dir.path("PEOPLE.SYS")});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Variables:  3 (2 numeric, 1 text)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Comments:   2 records\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Cases:      2\n"), std::string::npos) << info.out;

    EXPECT_EQ(dir.files(), (std::vector<std::string>{"PEOPLE.SYS", "back.csv", "people.csv"}));
    // Made like any new file, not with a temporary file's narrow permissions.
    struct stat made {
    }, plain{};
    // PEOPLE.SYS's permission bits are compared with those of a file write_file made in the same
    // directory.
    ASSERT_EQ(stat(dir.path("PEOPLE.SYS").c_str(), &made), 0);
    ASSERT_EQ(stat(dir.path("people.csv").c_str(), &plain), 0);
    EXPECT_EQ(made.st_mode, plain.st_mode);
}

// The options of import, export and list, one run after another on the
// same files, as a user would type them.
TEST(DataToolCommandLine, Options) {
    ScratchDir dir;
    // R's form: an empty first header over row numbers, "Sepal.Length" that only --rename can
    // take, and "-" in temp.
    testing::write_file(dir.path("r.csv"),
                        "\"\",\"Sepal.Length\",\"temp\"\n\"1\",5.1,12\n\"2\",4.9,-\n");
    testing::write_file(dir.path("t.tsv"), "A\tB\n1\t2\n");
    testing::write_file(dir.path("bad.csv"), "id,Sepal.Length,2nd,abcdefghij\n1,2,3,4\n5,6,7\n");
    const std::string r_sys = dir.path("R.SYS");
    const std::string row_names =
        "tavrin-data: note: column 1 has no name: row names, as R writes them, passed over "
        "(--keep-row-names keeps them as the text variable ROWNAME)\n";
    const std::string bad = dir.path("bad.csv");
    // Steps run in order on the same R.SYS. The first import passes the row names over and turns
    // temp into text because of "-", with a note pointing to --na. The second, with "NA,-" as
    // marks and row names kept, makes temp numeric, so "-" comes back as NA. The failed import
    // leaves the previous R.SYS. "--delimiter=;" reads the tab file as one column whose header
    // shows the tab as "?".
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } steps[] = {
        {{"import", "--rename", dir.path("r.csv"), r_sys},
         0,
         "\"Sepal.Length\" -> SEPAL_LE\n\"temp\" -> TEMP$\nWrote " + r_sys +
             ": 2 variables (1 text), 2 cases.\n",
         row_names + "tavrin-data: note: column 3 (TEMP) is text: line 3 has \"-\"\n"
                     "tavrin-data: note: --na names other marks of missing values (see tavrin-data "
                     "import --help)\n"},
        {{"export", "--rename-back", r_sys}, 0, "Sepal.Length,temp\n5.1,12\n4.9,-\n", ""},
        {{"import", "--na", "NA,-", "--keep-row-names", "--rename", "--", dir.path("r.csv"), r_sys},
         0,
         "\"\" -> ROWNAME$\n\"Sepal.Length\" -> SEPAL_LE\n\"temp\" -> TEMP\nWrote " + r_sys +
             ": 3 variables (1 text), 2 cases.\n",
         ""},
        {{"export", r_sys, "--rename-back"}, 0, ",Sepal.Length,temp\n1,5.1,12\n2,4.9,NA\n", ""},
        {{"export", r_sys}, 0, "ROWNAME$,SEPAL_LE,TEMP\n1,5.1,12\n2,4.9,NA\n", ""},
        {{"list", r_sys, "--cases", "1"},
         0,
         "   ROWNAME$  SEPAL_LE  TEMP\n1  1              5.1    12\n(1 more case)\n",
         ""},
        {{"list", "--cases=0", r_sys}, 0, "   ROWNAME$  SEPAL_LE  TEMP\n(2 more cases)\n", ""},
        {{"import", "--na=NA,-", dir.path("r.csv"), r_sys},
         1,
         "",
         "tavrin-data: " + dir.path("r.csv") +
             ", column 2 (\"Sepal.Length\"): a name holds only "
             "the letters A-Z, the digits 0-9 and \"_\"\n"
             "tavrin-data: " +
             dir.path("r.csv") +
             ": 1 problem, nothing written; --rename makes "
             "valid, unique names of the headers\n"},
        {{"import", "--delimiter", "tab", dir.path("t.tsv"), dir.path("T.SYS")},
         0,
         "Wrote " + dir.path("T.SYS") + ": 2 variables (0 text), 1 case.\n",
         ""},
        {{"export", "--rename-back", dir.path("T.SYS")},
         0,
         "A,B\n1,2\n",
         "tavrin-data: warning: " + dir.path("T.SYS") +
             " keeps no names from import --rename; the names are written as they are\n"},
        {{"import", "--delimiter=;", dir.path("t.tsv"), dir.path("T.SYS")},
         1,
         "",
         "tavrin-data: " + dir.path("t.tsv") +
             ", column 1 (\"A?B\"): a name holds only the "
             "letters A-Z, the digits 0-9 and \"_\"\n"
             "tavrin-data: " +
             dir.path("t.tsv") +
             ": 1 problem, nothing written; --rename makes "
             "valid, unique names of the headers\n"},
        {{"import", bad, dir.path("BAD.SYS")},
         1,
         "",
         "tavrin-data: " + bad +
             ", column 2 (\"Sepal.Length\"): a name holds only the letters "
             "A-Z, the digits 0-9 and \"_\"\n"
             "tavrin-data: " +
             bad +
             ", column 3 (\"2nd\"): a name starts with a letter\n"
             "tavrin-data: " +
             bad +
             ", column 4 (\"abcdefghij\"): a name has at most 8 characters "
             "(before a subscript)\n"
             "tavrin-data: " +
             bad +
             ", line 3: 3 fields where the header has 4\n"
             "tavrin-data: " +
             bad +
             ": 4 problems, nothing written; --rename makes valid, unique "
             "names of the headers\n"},
    };
    for (const auto& step : steps) {
        ToolRun r = run_tool(step.args);
        std::string what;
        // The arguments joined, to name the failing step.
        for (const std::string& a : step.args) what += a + " ";
        EXPECT_EQ(r.status, step.status) << what;
        EXPECT_EQ(r.out, step.out) << what;
        EXPECT_EQ(r.err, step.err) << what;
    }
    // BAD.SYS was never made, and no other file was left behind.
    EXPECT_EQ(dir.files(),
              (std::vector<std::string>{"R.SYS", "T.SYS", "bad.csv", "r.csv", "t.tsv"}));
}

TEST(DataToolCommandLine, OptionsThatAreWrong) {
    // Each wrong command line gives status 1, one line on the error stream and nothing on standard
    // output. After "--", "--rename" is a file name, leaving three files for two places.
    // "--cases=" is refused as empty, and the escape byte in an unknown option shows as "?".
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"import", "--delimiter", "ab", "a.csv", "A.SYS"},
         "--delimiter takes one character, such as , or ; or tab"},
        {{"import", "--delimiter=\"", "a.csv", "A.SYS"},
         "--delimiter takes one character, such as , or ; or tab"},
        {{"import", "--bogus", "a.csv", "A.SYS"},
         "unknown option \"--bogus\" for import (see tavrin-data import --help)"},
        {{"import", "--rename=yes", "a.csv", "A.SYS"}, "--rename takes no value"},
        {{"import", "a.csv", "A.SYS", "--na"},
         "--na needs a value (see tavrin-data import --help)"},
        {{"import", "--", "--rename", "a.csv", "A.SYS"},
         "import needs IN.csv and OUT.SYS (see tavrin-data import --help)"},
        {{"export", "--cases", "3", "A.SYS"},
         "unknown option \"--cases\" for export (see tavrin-data export --help)"},
        {{"list", "A.SYS", "--cases", "x"}, "--cases takes a number of cases, 0 or more"},
        {{"list", "A.SYS", "--cases", "-1"}, "--cases takes a number of cases, 0 or more"},
        {{"list", "A.SYS", "--cases="}, "--cases takes a number of cases, 0 or more"},
        {{"list", "A.SYS", "B.SYS"}, "list needs IN.SYS (see tavrin-data list --help)"},
        {{"list", "A.SYS", "-x\x1b"},
         "unknown option \"-x?\" for list (see tavrin-data list --help)"},
    };
    for (const auto& c : cases) {
        ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, "tavrin-data: " + c.err + "\n") << c.err;
    }
}

TEST(DataToolCommandLine, Failures) {
    ScratchDir dir;
    testing::write_file(dir.path("a.csv"), "A\n1\n");
    // Two bytes that make no valid header.
    testing::write_file(dir.path("BAD.SYS"), "K\x06");
    // The length is given because the bytes hold zero bytes, at which the const char* constructor
    // alone would stop.
    testing::write_file(dir.path("WIDE.SYS"), std::string("K\x06\x01\x01\x01\x00\x02\x00\x06", 9));
    // The last case record is cut short: export writes nothing at all.
    testing::write_file(dir.path("CUT.SYS"), std::string("K\x06\x01\x00\x01\x00\x02\x00\x06"
                                                         "\x0C       X    \x0C"
                                                         "\x08\x00\x00\x00\x00\x00\x00\xF0\x3F\x08"
                                                         "\x08\x00\x00",
                                                         36));
    // A directory with a .SYS name, so both reading and writing it fail.
    ASSERT_EQ(mkdir(dir.path("DIR.SYS").c_str(), 0755), 0);
    // A path never created.
    const std::string missing = dir.path("none.csv");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "a command is needed: import, export, info or list (see --help)"},
        {{"convert", "a", "b"},
         "unknown command \"convert\"; the commands are import, export, info and list (see "
         "--help)"},
        {{"import", dir.path("a.csv")},
         "import needs IN.csv and OUT.SYS (see tavrin-data import --help)"},
        {{"export"}, "export needs IN.SYS and, if wanted, OUT.csv (see tavrin-data export --help)"},
        {{"info", "a", "b"}, "info needs IN.SYS (see tavrin-data info --help)"},
        {{"import", dir.path("a.csv"), dir.path("A.DAT")},
         "the output file \"" + dir.path("A.DAT") +
             "\" must end in .SYS, the extension USE looks for"},
        {{"import", missing, dir.path("A.SYS")},
         "cannot read " + missing + ": No such file or directory"},
        {{"info", dir.path("DIR.SYS")}, "cannot read " + dir.path("DIR.SYS") + ": Is a directory"},
        {{"import", dir.path("a.csv"), dir.path("DIR.SYS")},
         "cannot write " + dir.path("DIR.SYS") + ": Is a directory"},
        {{"import", dir.path("a.csv"), dir.path("no/such/A.SYS")},
         "cannot write " + dir.path("no/such/A.SYS") + ": No such file or directory"},
        {{"info", dir.path("BAD.SYS")},
         dir.path("BAD.SYS") + " is not a system file, or its header is damaged"},
        {{"export", dir.path("WIDE.SYS")},
         dir.path("WIDE.SYS") + " declares more than 256 variables"},
        {{"export", dir.path("CUT.SYS"), dir.path("cut.csv")},
         dir.path("CUT.SYS") + " is damaged after case 1"},
        {{"export", dir.path("CUT.SYS")}, dir.path("CUT.SYS") + " is damaged after case 1"},
        // The output is the input, by its name or through a link: the data
        // would be replaced by their own CSV text.
        {{"export", dir.path("GOOD.SYS"), dir.path("GOOD.SYS")},
         "the output file \"" + dir.path("GOOD.SYS") + "\" is the input file: nothing is written"},
        {{"export", dir.path("GOOD.SYS"), dir.path("link.csv")},
         "the output file \"" + dir.path("link.csv") + "\" is the input file: nothing is written"},
        {{"import", dir.path("link.csv"), dir.path("GOOD.SYS")},
         "the output file \"" + dir.path("GOOD.SYS") + "\" is the input file: nothing is written"},
    };
    // GOOD.SYS is made by import after the cases, which hold only its path.
    const std::string good = [&] {
        std::string bytes;
        ImportSummary summary;
        EXPECT_EQ(import_csv("A\n1\n", "a.csv", {}, bytes, summary), no_problems);
        return bytes;
    }();
    testing::write_file(dir.path("GOOD.SYS"), good);
    // The link's relative target resolves inside dir, so link.csv opens GOOD.SYS, and the tool
    // must tell that the files are the same, not merely compare their names.
    ASSERT_EQ(symlink("GOOD.SYS", dir.path("link.csv").c_str()), 0);
    for (const auto& c : cases) {
        ToolRun r = run_tool(c.args);
        const std::string what = c.args.empty() ? "no arguments" : c.args[0];
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "tavrin-data: " + c.err + "\n") << what;
        EXPECT_EQ(r.out, "") << what;
    }
    // No case left a file behind, and GOOD.SYS keeps its bytes.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"BAD.SYS", "CUT.SYS", "DIR.SYS", "GOOD.SYS",
                                                     "WIDE.SYS", "a.csv", "link.csv"}));
    EXPECT_EQ(testing::read_file(dir.path("GOOD.SYS")), good);
}

// --help or -h after a command shows that command's help even after other options or files, with
// status 0 and nothing on the error stream.
TEST(DataToolCommandLine, Help) {
    const struct {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"--help"}, "tavrin-data moves data between CSV files and the system files that TAVRIN's"},
        {{"-h"}, "tavrin-data moves data between CSV files and the system files that TAVRIN's"},
        {{"import", "--help"}, "tavrin-data import [OPTIONS] IN.csv OUT.SYS"},
        {{"import", "a.csv", "-h"}, "tavrin-data import [OPTIONS] IN.csv OUT.SYS"},
        {{"import", "--rename", "--na", "x", "--help"},
         "tavrin-data import [OPTIONS] IN.csv OUT.SYS"},
        {{"export", "--help"}, "tavrin-data export [--rename-back] IN.SYS [OUT.csv]"},
        {{"info", "--help"}, "tavrin-data info IN.SYS"},
        {{"list", "--help"}, "tavrin-data list IN.SYS [--cases N]"},
    };
    for (const auto& c : cases) {
        ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        // Help reads whole in a terminal of 80 columns.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 79u) << line;
        }
    }
}

// Files far larger than the buffers they are read and written through
// (64 KiB): 25000 cases in canonical CSV come back from export byte for
// byte, list lines them up under widths found in the whole file, and a
// file damaged at its end, or a CSV file with a problem in its last row,
// leaves an older output file as it was and nothing beside it.
TEST(DataToolCommandLine, FilesLargerThanAnyBuffer) {
    const int cases = 25000;
    // Eighths are exact binary fractions, so the shortest decimal form of each x is the text
    // written, and the CSV stays canonical.
    const char* const eighths[] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    // i = 12 gives "1.5", and every 11th case is "NA". The largest, i = 24999, gives "3124.875", 8
    // characters: the width of X in the table.
    auto x_of = [&](int i) {
        return i % 11 == 0 ? std::string("NA") : std::to_string(i / 8) + eighths[i % 8];
    };
    // Every 7th name holds a comma, so the CSV quotes it while list shows it bare.
    auto name_of = [](int i) { return i % 7 == 0 ? std::string("a,b") : "n" + std::to_string(i); };
    std::string csv = "ID,X,NAME$\n";
    // s must be no wider than width.
    auto right = [](const std::string& s, std::size_t width) {
        return std::string(width - s.size(), ' ') + s;
    };
    // Case numbers take 5 (for "25000"), ID 5, X 8. NAME$ is last and left-aligned, so list trims
    // the padding after it.
    std::string table = right("", 5) + "  " + right("ID", 5) + "  " + right("X", 8) + "  NAME$\n";
    for (int i = 1; i <= cases; ++i) {
        const std::string id = std::to_string(i), x = x_of(i), name = name_of(i);
        csv += id + "," + x + "," + (i % 7 == 0 ? "\"a,b\"" : name) + "\n";
        table += right(id, 5) + "  " + right(id, 5) + "  " + right(x == "NA" ? "." : x, 8) + "  " +
                 name + "\n";
    }
    ScratchDir dir;
    const std::string in = dir.path("big.csv"), sys = dir.path("BIG.SYS");
    testing::write_file(in, csv);
    ASSERT_EQ(run_tool({"import", in, sys}).status, 0);
    const std::string bytes = testing::read_file(sys);
    // Dropping the last 3 bytes damages the last case record, so each tool reports damage after
    // case 24999.
    testing::write_file(dir.path("CUT.SYS"), bytes.substr(0, bytes.size() - 3));
    testing::write_file(dir.path("ragged.csv"), csv + "1,2\n");
    testing::write_file(dir.path("old.csv"), "old");
    testing::write_file(dir.path("OLD.SYS"), "old");
    const std::string damaged =
        dir.path("CUT.SYS") + " is damaged after case " + std::to_string(cases - 1);
    // With "--cases 2", widths come only from the two cases shown: numbers 1, ID 2 (the name
    // "ID"), X 5 ("0.125").
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } steps[] = {
        {{"import", in, sys}, 0, "Wrote " + sys + ": 3 variables (1 text), 25000 cases.\n", ""},
        {{"export", sys}, 0, csv, ""},
        {{"export", sys, dir.path("back.csv")}, 0, "", ""},
        {{"list", sys}, 0, table, ""},
        {{"list", sys, "--cases", "2"},
         0,
         "   ID      X  NAME$\n1   1  0.125  n1\n2   2   0.25  n2\n(24998 more cases)\n",
         ""},
        {{"export", dir.path("CUT.SYS"), dir.path("old.csv")},
         1,
         "",
         "tavrin-data: " + damaged + "\n"},
        {{"export", dir.path("CUT.SYS")}, 1, "", "tavrin-data: " + damaged + "\n"},
        {{"list", dir.path("CUT.SYS")}, 1, "", "tavrin-data: " + damaged + "\n"},
        {{"import", dir.path("ragged.csv"), dir.path("OLD.SYS")},
         1,
         "",
         "tavrin-data: " + dir.path("ragged.csv") + ", line " + std::to_string(cases + 2) +
             ": 2 fields where the header has 3\ntavrin-data: " + dir.path("ragged.csv") +
             ": 1 problem, nothing written\n"},
    };
    for (const auto& step : steps) {
        const ToolRun r = run_tool(step.args);
        const std::string what = step.args[0] + " " + step.args[1];
        EXPECT_EQ(r.status, step.status) << what;
        // Compared with == so a failure prints 200 bytes of output, not 25000 lines.
        EXPECT_TRUE(r.out == step.out) << what << ": " << r.out.substr(0, 200);
        EXPECT_EQ(r.err, step.err) << what;
    }
    EXPECT_TRUE(testing::read_file(dir.path("back.csv")) == csv);
    EXPECT_EQ(testing::read_file(dir.path("old.csv")), "old");
    EXPECT_EQ(testing::read_file(dir.path("OLD.SYS")), "old");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"BIG.SYS", "CUT.SYS", "OLD.SYS", "back.csv",
                                                     "big.csv", "old.csv", "ragged.csv"}));
}

// A file that can be read only once (a pipe) is read whole into memory for
// the passes that import and list make over it.
TEST(DataToolCommandLine, FilesReadOnce) {
    const std::string csv = "A,B$\n1.5,x\nNA,y\n";
    const std::string table = "     A  B$\n1  1.5  x\n2    .  y\n";
    std::string bytes;
    ImportSummary summary;
    ASSERT_EQ(import_csv(csv, "in.csv", {}, bytes, summary), no_problems);
    // Import reads the CSV and list reads the system file from a pipe; both pass over their input
    // twice.
    for (const auto& [command, piped] : {std::pair{"import", csv}, std::pair{"list", bytes}}) {
        ScratchDir dir;
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The whole text is written before the tool runs in this same thread, so it must fit in
        // the pipe's buffer.
        ASSERT_EQ(write(ends[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
        // With the write end closed, the tool sees end of file after the text.
        close(ends[1]);
        // /dev/fd/N opens the pipe's read end by a path, as a shell's process substitution would.
        std::vector<std::string> args = {command, "/dev/fd/" + std::to_string(ends[0])};
        if (args[0] == "import") args.push_back(dir.path("P.SYS"));
        ToolRun r = run_tool(args);
        close(ends[0]);
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        // Import's result is checked by listing the file it made.
        if (args[0] == "import") r = run_tool({"list", dir.path("P.SYS")});
        EXPECT_EQ(r.out, table) << command;
    }
}

// Options read by getopt_long may be shortened to a start that names no
// other option of the command.
TEST(DataToolCommandLine, OptionsByAStartOfTheirNames) {
    ScratchDir dir;
    // "x.1" needs --rename, and "-" is a missing value only when --na names it.
    testing::write_file(dir.path("in.csv"), "x.1,y\n1,-\n");
    const std::string sys = dir.path("IN.SYS");
    // "--ren" and "--n=-" are starts of --rename and --na, and "--c" of --cases. For export,
    // "--rename" is a start of --rename-back, so the original headers come back and the missing
    // "-" is written as NA.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"import", "--ren", "--n=-", dir.path("in.csv"), sys},
         "\"x.1\" -> X_1\n\"y\" -> Y\nWrote " + sys + ": 2 variables (0 text), 1 case.\n"},
        {{"list", sys, "--c", "0"}, "   X_1  Y\n(1 more case)\n"},
        {{"export", "--rename", sys}, "x.1,y\n1,NA\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

}  // namespace
}  // namespace tavrin
