// CSV text as RFC 4180 has it: quoting, line ends, empty lines, and the
// messages for text that is not CSV.
#include "data/csv.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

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
        std::string error;
        ASSERT_TRUE(parse_csv(c.text, records, error)) << c.what << ": " << error;
        ASSERT_EQ(records.size(), c.records.size()) << c.what;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << c.what << ", record " << i;
            EXPECT_EQ(records[i].fields, c.records[i].fields) << c.what << ", record " << i;
            EXPECT_EQ(records[i].empty_line, c.records[i].empty_line) << c.what << ", record " << i;
        }
    }
}

TEST(Csv, RefusesWhatIsNotCsv) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"a,\"b\n1,2\n", "line 1: a quoted field is not closed"},
        {"a\n\"b\"\"\n", "line 2: a quoted field is not closed"},
        {"\"a\"b,c\n", "line 1: text after the closing quote of a field"},
        {"x\n\"a\nb\" ,c\n", "line 3: text after the closing quote of a field"},
        {"a,b\"c\n", "line 1: a quote inside a field that does not start with one"},
        {"a\n b\"\n", "line 2: a quote inside a field that does not start with one"},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> records;
        std::string error;
        EXPECT_FALSE(parse_csv(c.text, records, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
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
    std::string line;
    std::vector<std::string> values;
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.value), c.written) << c.value;
        line += (line.empty() && values.empty() ? "" : ",") + csv_field(c.value);
        values.push_back(c.value);
    }
    std::vector<CsvRecord> records;
    std::string error;
    ASSERT_TRUE(parse_csv(line + "\r\n", records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, values);
}

}  // namespace
}  // namespace tavrin
