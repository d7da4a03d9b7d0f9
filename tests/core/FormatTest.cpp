// The printf-like formatter, the fixed-width coordinate writer and number parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Format.h"

namespace vek {
namespace {

using test::SeparatorTest;

// Both strings are built while the table is being filled, so a Format call in it uses the decimal
// separator in force before ExpectAll is entered.
struct Case {
    std::string got;
    std::string want;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run shows all wrong cases of a table. The
// reported case number counts from 0.
void ExpectAll(const std::vector<Case>& cases) {
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(cases[k].got, cases[k].want) << "case " << k;
}

std::string C(const char* fmt, int w, int d, double v) {
    std::vector<char> buf(2048);
    std::snprintf(buf.data(), buf.size(), fmt, w, d, v);
    return buf.data();
}

// SetUp runs before each test, so a test that switches to a comma cannot change what the next one
// expects.
class FormatTest : public SeparatorTest {
protected:
    void SetUp() override { SetDecimalSeparator('.'); }
};

TEST_F(FormatTest, IntegersAndTextsAlignAsInC) {
    ExpectAll({
        {Format("%d", 42), "42"},
        {Format("%3d", 7), "  7"},
        {Format("%3d", -7), " -7"},
        {Format("%3d", 12345), "12345"},
        {Format("%*d", 5, -12), "  -12"},
        {Format("%-5d|", 3), "3    |"},
        {Format("%-*d|", 4, -3), "-3  |"},
        {Format("%*s|", 5, "ab"), "   ab|"},
        {Format("%-*s|", 5, "ab"), "ab   |"},
        {Format("%*s |", 3, " "), "    |"},
        {Format("%s=%d", std::string("n"), 2), "n=2"},
        {Format("100%%"), "100%"},
        {Format("%5.1f%%", 12.34), " 12.3%"},
    });
}

// %*.*f follows C, also for huge magnitudes and many decimals.
TEST_F(FormatTest, FixedNotationMatchesC) {
    // The list mixes ordinary values with the ends of the double range. 1.5 with 0 decimals is an
    // exact tie and goes to the even 2. The negative subnormal has its first nonzero digit at
    // decimal 324, so even 120 decimals show only zeros, but the minus sign must stay.
    const double values[] = {0.0,
                             1.5,
                             -2.0,
                             0.125,
                             -1234.5678,
                             2.6,
                             1e-7,
                             123456789.987654321,
                             1e21,
                             -1e300,
                             1.7976931348623157e308,
                             -4.9406564584124654e-324};
    // With 12 values, 4 widths and 7 precisions this makes 336 comparisons. Width 0 asks for no
    // padding, and a width smaller than the number must not cut it.
    const int widths[] = {0, 3, 8, 12};
    const int decimals[] = {0, 1, 3, 8, 15, 40, 120};
    for (double v : values)
        for (int w : widths)
            for (int d : decimals)
                EXPECT_EQ(Format("%*.*f", w, d, v), C("%*.*f", w, d, v)) << v << " " << w << " " << d;
}

// The system's %e: one digit, the separator, precision-1 digits, E, sign, 3+ exponent digits.
TEST_F(FormatTest, ExponentForm) {
    // The precision counts significant digits, not decimals as in C: %12.5e turns 1.5 into the 11
    // characters 1.5000E+000 and pads them to 12. Without a precision 15 digits are shown.
    // Rounding may carry into a new digit, so 9.9996 at 3 digits becomes 1.00E+001, and a single
    // digit, as in 3E-001, comes without a separator.
    ExpectAll({
        {Format("%e", 1.5), "1.50000000000000E+000"},
        {Format("%e", -1.5), "-1.50000000000000E+000"},
        {Format("%e", 0.0), "0.00000000000000E+000"},
        {Format("%e", 123456.0), "1.23456000000000E+005"},
        {Format("%e", 1e300), "1.00000000000000E+300"},
        {Format("%e", -2.5e-300), "-2.50000000000000E-300"},
        {Format("%e", 0.001), "1.00000000000000E-003"},
        {Format("%e ", 2.0), "2.00000000000000E+000 "},
        {Format("%12.5e", 1.5), " 1.5000E+000"},
        {Format("%12.5e", -0.000123456), "-1.2346E-004"},
        {Format("%-12.5e|", 2.0), "2.0000E+000 |"},
        {Format("%.3e", 9.9996), "1.00E+001"},
        {Format("%.1e", 0.26), "3E-001"},
    });
}

// %e must round exactly as C does, whatever way it is computed: across
// magnitudes and precisions, at powers of ten, at carries into a new
// digit and at decimal ties.
TEST_F(FormatTest, ExponentFormRoundsExactlyAsC) {
    // Builds the expected text from C's own %e. C counts decimals, hence precision - 1, and writes
    // at least two exponent digits, which are padded to three here. With precision 2, 1.5 gives
    // 1.5e+00 in C: the sign is the character after the e, the digits start at e + 2, and the
    // result is 1.5E+000.
    auto c = [](double v, int precision) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
        std::string s(buf);
        const std::size_t e = s.find('e');
        std::string exponent = s.substr(e + 2);
        while (exponent.size() < 3) exponent.insert(0, "0");
        return s.substr(0, e) + "E" + s[e + 1] + exponent;
    };
    // Several of these are exact binary fractions and so true ties at some precision: 2.5 at one
    // digit goes to the even 2, and 9.5 goes to 10, which also moves the exponent to 1E+001.
    // Others, such as 0.1 and 0.3, only look like short decimals and lie slightly beside them.
    std::vector<double> values = {0.5,
                                  2.5,
                                  1.25,
                                  0.125,
                                  9.5,
                                  99999.95,
                                  0.1,
                                  0.3,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  1e15,
                                  1e-13,
                                  123456789012345678.0,
                                  1e41,
                                  4.35e-14,
                                  0.999999999999999944,
                                  9.99999999999999e22};
    // Around a power of ten the exponent is easiest to get wrong by one. For k = 0 the neighbour
    // below is 0.99999999999999989, whose own exponent is -1, yet at 15 digits it carries to
    // 1.00000000000000E+000. The 66 powers with their four variations add 330 values.
    for (int k = -20; k <= 45; ++k) {
        const double p = std::pow(10.0, k);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), 9.999999999999995 * p,
                                     9.9999999999999995 * p});
    }
    // The fixed seed makes the engine give the same sequence on each run, so a mismatch can be
    // reproduced with the same standard library.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 45);
    // Drawing mantissa and exponent separately spreads the values evenly over the magnitudes; a
    // single uniform range up to 1e46 would leave hardly any small numbers.
    for (int k = 0; k < 20000; ++k) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    int mismatches = 0;
    for (double v : values)
        for (int precision : {1, 2, 7, 14, 15}) {
            for (double signed_v : {v, -v}) {
                std::string got;
                AppendExp(got, signed_v, precision, '.');
                // The counter moves only when the texts differ, because && stops at the first
                // false operand. Just the first nine mismatches are printed, since over 200,000
                // checks could flood the log, and the final EXPECT_EQ still gives the full count.
                if (got != c(signed_v, precision) && ++mismatches < 10)
                    ADD_FAILURE() << got << " != " << c(signed_v, precision) << " for precision " << precision;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// Zeros after the last significant decimal go, and so does a separator left with nothing behind
// it, but zeros before it stay, as in 100. Rounding comes first: 9.9996 at 3 digits is 10.0 and
// then 10.
TEST_F(FormatTest, GeneralFormDropsTrailingZeros) {
    ExpectAll({
        {Format("%g", 0.5), "0.5"},
        {Format("%g", 100.0), "100"},
        {Format("%g", 0.0), "0"},
        {Format("%g", -2.25), "-2.25"},
        {Format("%.5g", 123.456), "123.46"},
        {Format("%.3g", 0.0001234), "0.000123"},
        {Format("%.3g", 9.9996), "10"},
        {Format("%-10.5g|", 1.5), "1.5       |"},
        {Format("%10.5g|", 1.5), "       1.5|"},
    });
}

// Too large for the given digits: scientific, still at most that many significant digits.
TEST_F(FormatTest, GeneralFormOfLargeAndTinyNumbers) {
    // The field rounded holds the value the text should read back as: 123456789 has nine digits
    // before the point but only 5 are allowed, so the text must stand for 1.2346e8.
    struct {
        double v;
        int digits;
        double rounded;
    } cases[] = {{123456789.0, 5, 1.2346e8}, {-0.00000123456, 4, -1.235e-6}, {1e300, 15, 1e300}};
    for (const auto& c : cases) {
        const std::string s = Format("%.*g", c.digits, c.v);
        // The position of E bounds the digit count below, so the test has to stop when there is
        // none; npos as the bound would run the loop past the end of the text.
        const std::size_t e = s.find('E');
        ASSERT_NE(e, std::string::npos) << s;
        int significant = 0;
        // Each comparison adds 0 or 1, and only the part before the E counts, so exponent digits
        // are left out. The check is an upper bound because trailing zeros may be dropped, as for
        // 1e300.
        for (std::size_t k = 0; k < e; ++k) significant += (s[k] >= '0' && s[k] <= '9');
        EXPECT_LE(significant, c.digits) << s;
        double back = 0;
        ASSERT_TRUE(TryParseReal(s, back)) << s;
        EXPECT_DOUBLE_EQ(back, c.rounded) << s;
    }
}

// The same value 1.5 gets a comma from Format but a point from FixedWidth, whatever separator is
// set. The comma takes one place in the width like any other character: -1,50 has five and is
// padded to six.
TEST_F(FormatTest, CommaSeparatorInFormatterButNotInFixedWidthWriter) {
    SetDecimalSeparator(',');
    ExpectAll({
        {Format("%e", 1.5), "1,50000000000000E+000"},
        {Format("%*.*f", 6, 2, -1.5), " -1,50"},
        {Format("%g", 0.25), "0,25"},
        {Format("%12.5e", 1.5), " 1,5000E+000"},
        {FixedWidth(1.5, 10, 8), "1.50000000"},
    });
}

// The width is a minimum and the number of decimals is kept: -12.25 with 8 decimals needs 12
// characters and gets them although 10 were asked for.
TEST_F(FormatTest, FixedWidthWriterWidensWhenNeeded) {
    ExpectAll({
        {FixedWidth(1.5, 10, 8), "1.50000000"},
        {FixedWidth(-12.25, 10, 8), "-12.25000000"},
        {FixedWidth(0.5, 8, 2), "    0.50"},
        {FixedWidth(2.0, 8, 6), "2.000000"},
    });
}

// Blanks are accepted around a number but not inside it. Digits may be absent on one side of the
// separator, not on both, and an exponent needs at least one digit. A value too small for a double
// counts as 0, while one too large is refused. Hex, nan and inf are refused too, although strtod
// would take them.
TEST_F(FormatTest, ParsesRealsWithTheGivenSeparator) {
    struct {
        const char* text;
        char sep;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", '.', true, 1.5},      {" -2.25 ", '.', true, -2.25}, {"+3", '.', true, 3.0},
        {"1e3", '.', true, 1000.0},   {"-.5", '.', true, -0.5},      {"5.", '.', true, 5.0},
        {"2.5E-2", '.', true, 0.025}, {"1e-400", '.', true, 0.0},    {"1,5", ',', true, 1.5},
        {"1,5", '.', false, 0},       {"1.5", ',', false, 0},        {".", '.', false, 0},
        {"", '.', false, 0},          {"+", '.', false, 0},          {"1e", '.', false, 0},
        {"1.5x", '.', false, 0},      {"nan", '.', false, 0},        {"inf", '.', false, 0},
        {"0x10", '.', false, 0},      {"1e400", '.', false, 0},      {"1 2", '.', false, 0},
        {"1.2.3", '.', false, 0},     {"--1", '.', false, 0},
    };
    for (const auto& c : cases) {
        // The start value lies outside the table, so a parser that reports success without storing
        // a result is noticed. What v holds after a refusal is left open.
        double v = -77.0;
        EXPECT_EQ(TryParseReal(c.text, v, c.sep), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// A valid number with many digits is still a number.
TEST_F(FormatTest, ParsesLongDigitStrings) {
    // The texts are 154 and 152 characters long, so a short fixed buffer would not hold them. In
    // the first, 150 zeros precede 25, giving 2.5e-151; in the second the final .5 is far below
    // the precision of a double near 1e149.
    const std::string tiny = "0." + std::string(150, '0') + "25";
    const std::string big = "1" + std::string(149, '0') + ".5";
    double v = 0;
    ASSERT_TRUE(TryParseReal(tiny, v, '.'));
    EXPECT_DOUBLE_EQ(v, 2.5e-151);
    ASSERT_TRUE(TryParseReal(big, v, '.'));
    EXPECT_DOUBLE_EQ(v, 1e149);
}

TEST_F(FormatTest, ParseUsesTheCurrentSeparatorAndNamesTheText) {
    SetDecimalSeparator(',');
    EXPECT_DOUBLE_EQ(ParseReal("-0,75"), -0.75);
    // FAIL is reached only when ParseReal returns normally. The message has to quote the text as
    // it was given, which makes the exact comparison worthwhile.
    try {
        ParseReal("0.75");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'0.75' is not a valid floating point value");
    }
}

// The result type is long long, but the accepted range is that of 32 bits: 2147483648 would fit
// the variable and is refused all the same. The 20-digit text exceeds 64 bits as well, so the
// conversion must not wrap before the range is checked.
TEST_F(FormatTest, ParsesIntegersIn32Bits) {
    struct {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {{"42", true, 42},
                 {" -7 ", true, -7},
                 {"+5", true, 5},
                 {"2147483647", true, 2147483647LL},
                 {"-2147483648", true, -2147483648LL},
                 {"2147483648", false, 0},
                 {"-2147483649", false, 0},
                 {"99999999999999999999", false, 0},
                 {"1.0", false, 0},
                 {"", false, 0},
                 {"-", false, 0},
                 {"1 2", false, 0}};
    for (const auto& c : cases) {
        long long v = -77;
        EXPECT_EQ(TryParseInt(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    try {
        ParseInt("3x");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'3x' is not a valid integer value");
    }
}

}  // namespace
}  // namespace vek
