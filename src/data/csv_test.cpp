// CSV text as RFC 4180 has it: quoting, line ends, empty lines, the
// delimiters that spreadsheets write, and the problems of text that is not
// CSV.
#include "data/csv.h"

#include <gtest/gtest.h>

#include "data/string_file.h"

namespace tavrin {
namespace {

// One record as a case expects it; empty_line defaults to false, so only the empty lines of a text
// need to say true.
struct Expected {
    int line;
    std::vector<std::string> fields;
    bool empty_line = false;
};

TEST(Csv, SplitsRecordsAndFields) {
    const struct {
        const char* what;
        std::string text;
        std::vector<Expected> records;
    } cases[] = {
        {"LF line ends", "a,b\n1,2\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"CR LF line ends", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"CR line ends", "a,b\r1,2\r", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"no line end at the end", "a\n1", {{1, {"a"}}, {2, {"1"}}}},
        {"empty lines are marked records of one empty field",
         "\na\n\r\n1\n\n\"\"\n",
         {{1, {""}, true}, {2, {"a"}}, {3, {""}, true}, {4, {"1"}}, {5, {""}, true}, {6, {""}}}},
        {"empty fields", ",,\n,", {{1, {"", "", ""}}, {2, {"", ""}}}},
        {"blanks belong to the field", " a , b \n", {{1, {" a ", " b "}}}},
        {"quoted comma, quote and line ends",
         "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\nlf\"\nnext\n",
         {{1, {"x,y", "say \"hi\"", "two\nlines", "cr\r\nlf"}}, {4, {"next"}}}},
        {"quoted empty field", "\"\",\"\"\n", {{1, {"", ""}}}},
        {"quoted field at the end of the text", "a,\"b\"", {{1, {"a", "b"}}}},
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "a,b\n",
         {{1, {"a", "b"}}}},
        {"no text", "", {}},
        {"only line ends", "\n\r\n\r", {{1, {""}, true}, {2, {""}, true}, {3, {""}, true}}},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> records;
        std::vector<CsvProblem> problems;
        // ASSERT ends the whole test at the first case that fails to parse or has the wrong record
        // count, so the loop below never indexes past either vector.
        ASSERT_TRUE(parse_csv(c.text, ',', records, problems)) << c.what;
        // The streamed message is built only when the expectation fails, so problems[0] is read
        // only when there is one.
        EXPECT_TRUE(problems.empty()) << c.what << ": " << problems[0].what;
        ASSERT_EQ(records.size(), c.records.size()) << c.what;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << c.what << ", record " << i;
            EXPECT_EQ(records[i].fields, c.records[i].fields) << c.what << ", record " << i;
            EXPECT_EQ(records[i].empty_line, c.records[i].empty_line) << c.what << ", record " << i;
        }
    }
}

// Every field that breaks the quoting rules is named, with its line, and
// the reading goes on with the field as written; only a quote that is never
// closed ends it, with the records before it kept.
TEST(Csv, NamesEveryProblem) {
    // These texts must match the reader's messages word for word, as they are compared with
    // EXPECT_EQ.
    const std::string after = "text after the closing quote of a field";
    const std::string inside = "a quote inside a field that does not start with one";
    const std::string open = "a quoted field is not closed";
    const struct {
        const char* what;
        std::string text;
        bool whole;
        std::vector<Expected> records;
        std::vector<std::pair<int, std::string>> problems;
    } cases[] = {
        {"not closed in the header", "a,\"b\n1,2\n", false, {}, {{1, open}}},
        {"not closed after a doubled quote", "a\n\"b\"\"\n", false, {{1, {"a"}}}, {{2, open}}},
        {"text after a closing quote", "\"a\"b,c\n", true, {{1, {"ab", "c"}}}, {{1, after}}},
        {"on the line where the quote closed",
         "x\n\"a\nb\" ,c\n",
         true,
         {{1, {"x"}}, {2, {"a\nb ", "c"}}},
         {{3, after}}},
        {"quotes inside fields, each named",
         "a,b\"c\n d\",e\"\"\n",
         true,
         {{1, {"a", "b\"c"}}, {2, {" d\"", "e\"\""}}},
         {{1, inside}, {2, inside}, {2, inside}}},
        {"problems before a quote that is not closed",
         "a,b\"\nc,\"d\n",
         false,
         {{1, {"a", "b\""}}},
         {{1, inside}, {2, open}}},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> records;
        std::vector<CsvProblem> problems;
        // EXPECT rather than ASSERT, so a wrong return value still lets the records and problems
        // be checked.
        EXPECT_EQ(parse_csv(c.text, ',', records, problems), c.whole) << c.what;
        ASSERT_EQ(records.size(), c.records.size()) << c.what;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << c.what << ", record " << i;
            EXPECT_EQ(records[i].fields, c.records[i].fields) << c.what << ", record " << i;
        }
        ASSERT_EQ(problems.size(), c.problems.size()) << c.what;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.problems[i].first) << c.what << ", problem " << i;
            EXPECT_EQ(problems[i].what, c.problems[i].second) << c.what << ", problem " << i;
        }
    }
}

// The delimiter is the one of comma, semicolon and tab that the first line
// with text holds most of outside quotes; with another delimiter the comma
// is text, and quoting works the same.
TEST(Csv, FindsAndUsesTheDelimiter) {
    // The found delimiter is checked first, then the text is parsed with the expected one, so a
    // wrong guess fails once without spoiling the parse check. In the quoted-header case the line
    // end and two semicolons inside quotes do not count, leaving two semicolons outside. In the
    // byte-order-mark case the leading empty lines are still records of one empty field. In the
    // tie, one comma meets one semicolon.
    const struct {
        const char* what;
        std::string text;
        char delimiter;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"commas", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
        {"semicolons with decimal commas",
         "a;b;c\r\n1,5;2;\"x;y\"\r\n",
         ';',
         {{"a", "b", "c"}, {"1,5", "2", "x;y"}}},
        {"tabs", "a\tb\n1 2\t3,4\n", '\t', {{"a", "b"}, {"1 2", "3,4"}}},
        {"byte-order mark and empty lines first",
         "\xEF\xBB\xBF\r\n\na;b\n1;2\n",
         ';',
         {{""}, {""}, {"a", "b"}, {"1", "2"}}},
        {"delimiters inside quotes do not count",
         "\"a;b;c\",d\n1,2\n",
         ',',
         {{"a;b;c", "d"}, {"1", "2"}}},
        {"quoted line end in the header", "\"a\n;;\";b;c\n", ';', {{"a\n;;", "b", "c"}}},
        {"a tie goes to the comma", "a,b;c\n", ',', {{"a", "b;c"}}},
        {"one column", "x\n1\n", ',', {{"x"}, {"1"}}},
        {"no text", "", ',', {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_delimiter(c.text), c.delimiter) << c.what;
        std::vector<CsvRecord> records;
        std::vector<CsvProblem> problems;
        ASSERT_TRUE(parse_csv(c.text, c.delimiter, records, problems)) << c.what;
        EXPECT_TRUE(problems.empty()) << c.what;
        ASSERT_EQ(records.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].fields, c.rows[i]) << c.what << ", record " << i;
        }
    }
}

// A file is read a buffer at a time: whatever a buffer's end cuts (a CR LF,
// a doubled quote, the byte-order mark, a quote never closed), the records
// and problems are those of the whole text at once.
TEST(Csv, ReadsTheSameAtAnyBufferSize) {
    // At buffer sizes of 1 to 4 bytes each text gets cut somewhere that matters. The second starts
    // with the 3-byte byte-order mark. The third holds a doubled quote, a quoted CR LF, text after
    // a closing quote, a quote inside a field, and CR, CR LF and LF ends. The fourth has a quote
    // inside a field, then a quote never closed after a doubled one.
    const std::string texts[] = {
        "a,b\r\n1,2\r\n\r\n3,4",
        "\xEF\xBB\xBFx;y\n1;2\n",
        "\"a\"\"b\",\"c\r\nd\"\r\n\"e\"f,g\"h\r\r\n\n",
        "a,b\"c\n\"open,\"\"\n",
    };
    for (const std::string& text : texts) {
        std::vector<CsvRecord> whole;
        std::vector<CsvProblem> whole_problems;
        // parse_csv on the whole text is the reference the reader is compared with at every buffer
        // size.
        const bool closed = parse_csv(text, ',', whole, whole_problems);
        for (std::size_t size = 1; size <= 4; ++size) {
            StringByteFile file(text);
            CsvReader reader(file, ',', size);
            std::vector<CsvRecord> records;
            std::vector<CsvProblem> problems;
            // One record object is reused for each call and a copy goes into records; the loop
            // stops at the end of the text or at a quote never closed.
            for (CsvRecord r; reader.next(r, problems);) records.push_back(r);
            // unclosed() must be true exactly when parse_csv found a quote that is never closed.
            EXPECT_EQ(reader.unclosed(), !closed) << text << ", buffer of " << size;
            ASSERT_EQ(records.size(), whole.size()) << text << ", buffer of " << size;
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].fields, whole[i].fields) << text << ", buffer of " << size;
                EXPECT_EQ(records[i].line, whole[i].line) << text << ", buffer of " << size;
                EXPECT_EQ(records[i].empty_line, whole[i].empty_line) << text;
            }
            ASSERT_EQ(problems.size(), whole_problems.size()) << text << ", buffer of " << size;
            for (std::size_t i = 0; i < problems.size(); ++i) {
                EXPECT_EQ(problems[i].line, whole_problems[i].line) << text;
                EXPECT_EQ(problems[i].what, whole_problems[i].what) << text;
            }
        }
    }
}

// Fields are quoted only when they must be, and read back as they were.
TEST(Csv, WritesFieldsThatReadBack) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"in side", "in side"},
        {"\"", "\"\"\"\""},
    };
    // All the written fields are joined into one record, so reading it back checks each quoting
    // together with the delimiters around it.
    std::string line;
    std::vector<std::string> values;
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
        // Only the first value gets no comma; testing line.empty() alone would fail here, because
        // a first value written as nothing would also drop the comma before the second.
        line += (line.empty() && values.empty() ? "" : ",") + csv_field(c.value);
        values.push_back(c.value);
    }
    std::vector<CsvRecord> records;
    std::vector<CsvProblem> problems;
    // The CR LF must not leak into the last field, which is the lone quote written as four quotes.
    ASSERT_TRUE(parse_csv(line + "\r\n", ',', records, problems));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, values);
}

}  // namespace
}  // namespace tavrin
