// The tidy table reader: what it refuses, and where it says the fault is.
#include <gtest/gtest.h>

#include "core/EvekException.h"
#include "core/TextReader.h"
#include "io/CsvTable.h"

namespace {

TEST(CsvTable, MalformedTablesNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a,b\n1,2\n3\n", "Line 3 has 1 fields; the header has 2"},
        {"a,b\n1,\"open\n2,3\n", "Unterminated quote in the record of line 2"},
        {"a,b\n\"x\"\"y\",1,2\n", "Line 2 has 3 fields; the header has 2"},
    };
    for (const Case& c : cases) {
        vek::TextReader f = vek::TextReader::FromText(c.text);
        try {
            vek::ReadCsvTable(f);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const vek::EvekException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The quoted comma stays inside the first field and each doubled quote becomes one; the last,
    // blank CRLF line adds no row.
    vek::TextReader f = vek::TextReader::FromText("a,b\r\n\"x,\"\"y\"\"\",1e-5\r\n\r\n");
    const vek::CsvTable t = vek::ReadCsvTable(f);
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0][0], "x,\"y\"");
    EXPECT_EQ(t.Number(0, t.Column("b")), 1e-5);
    // Column 0 holds text, so asking for it as a number raises instead of returning 0.
    EXPECT_THROW(t.Number(0, 0), vek::EConvertError);
    EXPECT_THROW(t.Column("c"), vek::EvekException);
}

}  // namespace
