// Number text: sign or blank, seven significant digits, fixed or exponent form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "console/runtime.h"

namespace {

// One row of a number text table: a label for failure messages, the float to convert, and the
// exact text expected.
struct Case {
  const char* name;
  float x;
  const char* text;
};

// Walks the half-open range [begin, end) and prints the case name when a text differs.
void expect_table(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(console::number_to_text(c->x), c->text) << c->name;
  }
}

// Non-negative numbers, minus zero included, get a leading blank and negatives get "-". No zero
// comes before the point, and up to seven significant digits are kept. 10000000 needs eight
// digits, so it switches to exponent form, and trailing zeros of the mantissa are dropped, giving
// "1E+07".
TEST(NumberText, TableOfTheDisplayTexts) {
  const Case cases[] = {
      {"zero", 0.0f, " 0"},
      {"minus zero", -0.0f, " 0"},
      {"5", 5.0f, " 5"},
      {"-5", -5.0f, "-5"},
      {"0.5", 0.5f, " .5"},
      {"-0.5", -0.5f, "-.5"},
      {"2.5", 2.5f, " 2.5"},
      {"900", 900.0f, " 900"},
      {"65500", 65500.0f, " 65500"},
      {"1234567", 1234567.0f, " 1234567"},
      {"9999999", 9999999.0f, " 9999999"},
      {"10000000", 10000000.0f, " 1E+07"},
      {"12345678", 12345678.0f, " 1.234568E+07"},
      {"16777216", 16777216.0f, " 1.677722E+07"},
      {"-12345678", -12345678.0f, "-1.234568E+07"},
      {"1/3", 1.0f / 3.0f, " .3333333"},
      {"2/3", 2.0f / 3.0f, " .6666667"},
      {"0.1", 0.1f, " .1"},
      {"0.0001", 0.0001f, " .0001"},
      {"0.0000012", 0.0000012f, " .0000012"},
      {"0.00000012", 0.00000012f, " 1.2E-07"},
      {"123456.7", 123456.7f, " 123456.7"},
  };
  expect_table(std::begin(cases), std::end(cases));
}

// 16777216 and 12345678 in the table above round to seven digits inside exponent form, the same
// rounding these cases apply in fixed form.
TEST(NumberText, RoundingAndExponentEdges) {
  const Case cases[] = {
      // Exact halves round to even, in the seven digits and in the decimals.
      {"1234567.5 rounds up to even", 1234567.5f, " 1234568"},
      {"1234566.5 rounds down to even", 1234566.5f, " 1234566"},
      {"-1234567.5", -1234567.5f, "-1234568"},
      // 0.01f lies just below 0.01: the seven digits carry into the next power.
      {"0.01 carries", 0.01f, " .01"},
      {"0.99999994", 0.99999994f, " .9999999"},
      {"100: no decimals", 100.0f, " 100"},
      {"-123.25", -123.25f, "-123.25"},
      // Exponent 7 or more.
      {"25000000", 25000000.0f, " 2.5E+07"},
      {"12345670", 12345670.0f, " 1.234567E+07"},
      {"largest float", FLT_MAX, " 3.402823E+38"},
      {"-largest float", -FLT_MAX, "-3.402823E+38"},
      // Exponent minus digits below -8.
      {"0.1234567: -1 - 7 = -8, fixed", 0.1234567f, " .1234567"},
      {"0.01234567: -2 - 7 = -9, exponent", 0.01234567f, " 1.234567E-02"},
      {"1e-7: -7 - 1 = -8, fixed", 1e-7f, " .0000001"},
      {"1e-8", 1e-8f, " 1E-08"},
      {"-1e-8", -1e-8f, "-1E-08"},
      {"1.5e-7", 1.5e-7f, " 1.5E-07"},
      {"smallest float", std::nextafter(0.0f, 1.0f), " 1.401298E-45"},
  };
  // Even the smallest subnormal float gets a full seven-digit mantissa with a two-digit exponent.
  expect_table(std::begin(cases), std::end(cases));
}

// A number item is its text plus one trailing blank, so -5 becomes "-5 ". A string item gets no
// blanks added.
TEST(NumberText, NumberItemIsItsTextAndOneBlank) {
  EXPECT_EQ(console::PrintItem(2.5f).text, " 2.5 ");
  EXPECT_EQ(console::PrintItem(-5).text, "-5 ");
  EXPECT_EQ(console::PrintItem("gold").text, "gold");
}

}  // namespace
