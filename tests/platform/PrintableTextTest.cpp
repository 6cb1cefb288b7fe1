/*
 * Feeds a table of names to PrintableText and compares each result with the exact text expected.
 * Control characters and bytes that are not well-formed UTF-8 must come out as escapes, while
 * valid characters beyond ASCII pass through unchanged. Each row runs as a test of its own,
 * labelled by its first field.
 */
#include "platform/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PrintableCase {
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string with its own length, so that a row can carry a zero byte: other_controls
    // passes 6 to keep the final one.
    std::string text;
    std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, shows_every_name_in_one_readable_line)
{
    EXPECT_EQ(PrintableText(GetParam().text), GetParam().shown);
}

// A backslash is doubled, so a typed backslash and n stay distinct from an escaped newline. Some
// literals are split because a hex escape takes in every hex digit after it: unsplit, the 31 would
// join \x9b.
INSTANTIATE_TEST_SUITE_P(Cases, Printable,
                         ::testing::Values(PrintableCase{"plain", "pics/face 1.bmp", "pics/face 1.bmp"},
                                           PrintableCase{"newline_tab_return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
                                           PrintableCase{"other_controls", std::string("\x1b[2J\x7f\0", 6),
                                                         "\\x1B[2J\\x7F\\x00"},
                                           PrintableCase{"backslash", "a\\n", "a\\\\n"},
                                           PrintableCase{"utf8_kept", "\xe9\xa1\x94\xf0\x9f\x90\xb4.bmp",
                                                         "\xe9\xa1\x94\xf0\x9f\x90\xb4.bmp"},
                                           PrintableCase{"stray_bytes", "\xff\x80x", "\\xFF\\x80x"},
                                           PrintableCase{"cut_sequence_at_the_end", "a\xe9\xa1", "a\\xE9\\xA1"},
                                           PrintableCase{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                                           PrintableCase{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                                           PrintableCase{"past_u10ffff", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                                           PrintableCase{"c1_control",
                                                         "\xc2\x9b"
                                                         "31m",
                                                         "\\xC2\\x9B31m"},
                                           PrintableCase{"no_break_space_kept",
                                                         "a\xc2\xa0"
                                                         "b",
                                                         "a\xc2\xa0"
                                                         "b"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
