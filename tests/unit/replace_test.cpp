/*
 * Runs rt::replace over a table of inputs and checks the owning string rt::text that it returns. A
 * row gives the input, the text to find, its replacement, a limit on the count and the expected
 * result, and a single parameterized test compares them. Separate tests cover what a table can't
 * show: that the input survives, that the result can be assigned back to it, and that a size too
 * large for the address space ends the process. The last tests check copying, moving and emptiness
 * of rt::text by itself.
 */
#include "rt/rt.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace {

struct replace_case
{
    // Becomes part of the test's name, so it has to be unique in the table and hold only letters,
    // digits and underscores.
    std::string_view name;
    std::string_view in;
    std::string_view old_text;
    std::string_view new_text;
    // A negative value sets no limit; zero replaces nothing.
    int count;
    std::string_view expected;
};

// GoogleTest prints a failing parameter through this; otherwise it would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const replace_case& c)
{
    return out << c.name;
}

class replace_test : public testing::TestWithParam<replace_case>
{
};

TEST_P(replace_test, gives_the_expected_text)
{
    const replace_case& c = GetParam();
    // The view points into the temporary result, which lives until the comparison is done; a view
    // kept in a variable would dangle.
    EXPECT_EQ(std::string_view{rt::replace(c.in, c.old_text, c.new_text, c.count)}, c.expected);
}

constexpr std::string_view words = "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
                                   "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";
constexpr std::string_view spaced = "\xCE\xAD\xCE\xBD\xCE\xB1 \xCE\xB4\xCF\x8D\xCE\xBF "
                                    "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";

// Matches are taken from the left and the search goes on behind them in the input: in "aaa" the
// first two letters become "b" and the third stays, giving "ba". Replacement text is therefore not
// searched, or "a" to "aa" would never finish. Some literals are cut before a letter such as "a",
// because a hex escape would swallow it as another digit.
INSTANTIATE_TEST_SUITE_P(
    cases, replace_test,
    testing::Values(
        replace_case{"tabs_in_the_greek_words", words, "\t", " ", -1, spaced},
        replace_case{"every_negative_count_means_all", "a\tb\tc\t", "\t", " ", -7, "a b c "},
        replace_case{"count_limits_from_the_left", "a\tb\tc\t", "\t", " ", 2, "a b c\t"},
        replace_case{"count_zero_changes_nothing", "a\tb", "\t", " ", 0, "a\tb"},
        replace_case{"count_above_the_matches", "a\tb", "\t", " ", 5, "a b"},
        replace_case{"no_match", "abc", "x", "y", -1, "abc"},
        replace_case{"empty_input", "", "\t", " ", -1, ""},
        replace_case{"empty_old_text_matches_nothing", "abc", "", "-", -1, "abc"},
        replace_case{"whole_input", "abc", "abc", "x", -1, "x"},
        replace_case{"at_both_ends", "xax", "x", "yy", -1, "yyayy"},
        replace_case{"to_empty_deletes", "a\tb\t", "\t", "", -1, "ab"},
        replace_case{"growing", "a.b", ".", "...", -1, "a...b"},
        replace_case{"no_overlap", "aaaa", "aa", "b", -1, "bb"},
        replace_case{"left_to_right_in_odd_runs", "aaa", "aa", "b", -1, "ba"},
        replace_case{"inserted_text_is_not_searched_again", "ab", "a", "aa", -1, "aab"},
        replace_case{"multibyte_old_text", words, "\xCE\xB1", "a", -1,
                     "\xCE\xAD\xCE\xBD"
                     "a\t\xCE\xB4\xCF\x8D\xCE\xBF\t\xCF\x84\xCF\x81\xCE\xAF"
                     "a"},
        replace_case{"zero_bytes_are_text", std::string_view{"a\0b\0", 4},
                     std::string_view{"\0", 1}, " ", -1, "a b "}),
    [](const testing::TestParamInfo<replace_case>& param) {
        return std::string{param.param.name};
    });

TEST(replace, leaves_its_input_unchanged)
{
    const rt::text in{words};
    const rt::text out = rt::replace(in, "\t", " ", -1);
    EXPECT_EQ(std::string_view{in}, words);
    EXPECT_EQ(std::string_view{out}, spaced);
}

TEST(replace, result_may_take_the_place_of_its_input)
{
    rt::text s{words};
    // The right side is complete before the assignment starts, so s still holds its old bytes
    // while replace reads them.
    s = rt::replace(s, "\t", " ", -1);
    EXPECT_EQ(std::string_view{s}, spaced);
}

// Only a 32-bit size can be made to wrap around with inputs that fit in memory.
TEST(replace, result_too_large_to_address_ends_the_process)
{
    if constexpr (sizeof(std::size_t) > 4) {
        GTEST_SKIP() << "a size of " << sizeof(std::size_t) << " bytes does not wrap here";
    } else {
        // 2^26 matches of 128 bytes need 2^33 bytes, which is 0 in a 32-bit size: unchecked, the
        // allocation would look tiny.
        const std::string in(64 << 20, 'a');
        const std::string new_text(128, 'b');
        // Status 3 is abort's on Windows, the one 32-bit target; a write past
        // the buffer would end the process some other way, if at all.
        EXPECT_EXIT(rt::replace(in, "a", new_text, -1), testing::ExitedWithCode(3), "");
    }
}

TEST(text, holds_a_copy_of_its_bytes)
{
    std::string bytes{words};
    const rt::text copy{bytes};
    // Overwrites the bytes in place at the same length, so a text that only pointed at them would
    // now read as x's.
    bytes.assign(bytes.size(), 'x');
    EXPECT_EQ(std::string_view{copy}, words);
}

TEST(text, moves_leave_the_source_empty)
{
    rt::text from{words};
    rt::text to{std::move(from)};
    EXPECT_EQ(std::string_view{to}, words);
    EXPECT_EQ(std::string_view{from}, "");

    // Also shows that a text that has been moved from can be assigned to again.
    from = std::move(to);
    EXPECT_EQ(std::string_view{from}, words);
}

TEST(text, empty_is_empty)
{
    EXPECT_EQ(std::string_view{rt::text{}}, "");
    EXPECT_EQ(std::string_view{rt::text{""}}, "");
}

} // namespace
