// What the two prints compose for standard output; that each is one write is
// shown by the process tests and the capture test.

#include "rt/rt.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using rt::detail::check_format;
using rt::detail::format_fault;

// check_format is evaluated by the compiler here, so a wrong verdict stops the build instead of
// failing at run time. The second argument is the number of operands: "%s%%%s" needs exactly 2,
// because "%%" takes none.
static_assert(check_format("", 0) == format_fault::none);
static_assert(check_format("%s", 1) == format_fault::none);
static_assert(check_format("%%s", 0) == format_fault::none);
static_assert(check_format("%s%%%s", 2) == format_fault::none);
static_assert(check_format("%d", 1) == format_fault::unsupported_directive);
// The character right after the percent sign decides, so a blank before the s or a capital S is
// refused just as "%d" is.
static_assert(check_format("% s", 1) == format_fault::unsupported_directive);
static_assert(check_format("%S", 1) == format_fault::unsupported_directive);
static_assert(check_format("%", 0) == format_fault::lone_percent);
static_assert(check_format("%s%", 1) == format_fault::lone_percent);
// Percent signs pair up from the left: the first two make one sign, and the third has nothing
// after it.
static_assert(check_format("%%%", 0) == format_fault::lone_percent);
static_assert(check_format("%s", 0) == format_fault::too_few_operands);
static_assert(check_format("", 1) == format_fault::too_many_operands);
static_assert(check_format("%%", 1) == format_fault::too_many_operands);

// Composes into a buffer of exactly the size the print would allocate, so
// that a size that falls short of the composition shows as a failure.
std::string line(rt::detail::operand_list operands)
{
    std::string out(rt::detail::line_size(operands), '\0');
    const char* end = rt::detail::compose_line(out.data(), operands);
    // The size must be exact, neither short nor generous: "a", "" and "b c" give 4 bytes of text,
    // 2 blanks and a line feed, 7 in all.
    EXPECT_EQ(end, out.data() + out.size());
    return out;
}

std::string formatted(std::string_view format, rt::detail::operand_list operands)
{
    std::string out(rt::detail::formatted_size(format, operands), '\0');
    const char* end = rt::detail::compose_formatted(out.data(), format, operands);
    // Here the size is only an upper bound, so the unused zero bytes at the end have to be cut off
    // before the text is compared.
    EXPECT_LE(end, out.data() + out.size());
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

TEST(print_line, one_operand_then_a_line_feed)
{
    EXPECT_EQ(line({"a\tb"}), "a\tb\n");
}

TEST(print_line, one_blank_between_each_two_operands)
{
    // An empty operand still gets its blanks, hence the two between "a" and "b c".
    EXPECT_EQ(line({"a", "", "b c"}), "a  b c\n");
}

TEST(print_line, the_same_operand_twice)
{
    const std::string_view word = "x";
    EXPECT_EQ(line({word, word}), "x x\n");
}

TEST(print_line, no_operands_is_a_line_end)
{
    EXPECT_EQ(line({}), "\n");
}

TEST(print_line, operands_go_out_byte_for_byte)
{
    // The length is given because a view made from the bare literal would end at the zero byte.
    const std::string_view bytes{"\xCE\xAD\r\0\xFF", 5};
    EXPECT_EQ(line({bytes}), std::string(bytes) + "\n");
}

TEST(print_formatted, text_directive_takes_the_operand_unchanged)
{
    // "%d" would be a fault in a format, but inside an operand it is plain text.
    const std::string_view bytes{"%d\t\0\n", 5};
    EXPECT_EQ(formatted("%s", {bytes}), bytes);
}

TEST(print_formatted, operands_in_order_with_the_rest_kept)
{
    EXPECT_EQ(formatted("<%s|%s>", {"one", "two"}), "<one|two>");
}

TEST(print_formatted, double_percent_is_a_percent_sign)
{
    // The leading "%%" is used up as a pair, which leaves its s as text and the one operand for
    // the later "%s".
    EXPECT_EQ(formatted("%%s %s 100%%", {"x"}), "%s x 100%");
}

TEST(print_formatted, nothing_added_at_the_end)
{
    EXPECT_EQ(formatted("%s", {""}), "");
    EXPECT_EQ(formatted("", {}), "");
}

} // namespace
