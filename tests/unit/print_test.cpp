// What the two prints hand to standard output; that each is one write is
// shown by the process tests.

#include "rt/rt.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using rt::detail::check_format;
using rt::detail::format_fault;

static_assert(check_format("", 0) == format_fault::none);
static_assert(check_format("%s", 1) == format_fault::none);
static_assert(check_format("%%s", 0) == format_fault::none);
static_assert(check_format("%s%%%s", 2) == format_fault::none);
static_assert(check_format("%d", 1) == format_fault::unsupported_directive);
static_assert(check_format("% s", 1) == format_fault::unsupported_directive);
static_assert(check_format("%S", 1) == format_fault::unsupported_directive);
static_assert(check_format("%", 0) == format_fault::lone_percent);
static_assert(check_format("%s%", 1) == format_fault::lone_percent);
static_assert(check_format("%%%", 0) == format_fault::lone_percent);
static_assert(check_format("%s", 0) == format_fault::too_few_operands);
static_assert(check_format("", 1) == format_fault::too_many_operands);
static_assert(check_format("%%", 1) == format_fault::too_many_operands);

TEST(join_line, one_operand_then_a_line_feed)
{
    EXPECT_EQ(rt::detail::join_line({"a\tb"}), "a\tb\n");
}

TEST(join_line, one_blank_between_each_two_operands)
{
    EXPECT_EQ(rt::detail::join_line({"a", "", "b c"}), "a  b c\n");
}

TEST(join_line, no_operands_is_a_line_end)
{
    EXPECT_EQ(rt::detail::join_line({}), "\n");
}

TEST(join_line, operands_go_out_byte_for_byte)
{
    const std::string_view bytes{"\xCE\xAD\r\0\xFF", 5};
    EXPECT_EQ(rt::detail::join_line({bytes}), std::string(bytes) + "\n");
}

TEST(format, text_directive_takes_the_operand_unchanged)
{
    const std::string_view bytes{"%d\t\0\n", 5};
    EXPECT_EQ(rt::detail::format("%s", {bytes}), bytes);
}

TEST(format, operands_in_order_with_the_rest_kept)
{
    EXPECT_EQ(rt::detail::format("<%s|%s>", {"one", "two"}), "<one|two>");
}

TEST(format, double_percent_is_a_percent_sign)
{
    EXPECT_EQ(rt::detail::format("%%s %s 100%%", {"x"}), "%s x 100%");
}

TEST(format, nothing_added_at_the_end)
{
    EXPECT_EQ(rt::detail::format("%s", {""}), "");
    EXPECT_EQ(rt::detail::format("", {}), "");
}

} // namespace
