// The run-time layer that str stands on: printing a line, printing by a
// format, and text replacement. Texts are UTF-8 bytes with an explicit length;
// every print hands its whole result to standard output in one write, whose
// result nobody examines.
#pragma once

#include "rt/stdout.hpp"

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

template <class T>
concept text = std::convertible_to<const T&, std::string_view>;

namespace detail {

enum class format_fault {
    none,
    unsupported_directive,
    lone_percent,
    too_few_operands,
    too_many_operands,
};

// "%s" takes the next operand and "%%" is a percent sign; nothing else is a
// directive.
constexpr format_fault check_format(std::string_view format, std::size_t operands)
{
    std::size_t directives = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (++i == format.size()) {
            return format_fault::lone_percent;
        }
        if (format[i] == 's') {
            ++directives;
        } else if (format[i] != '%') {
            return format_fault::unsupported_directive;
        }
    }
    if (directives > operands) {
        return format_fault::too_few_operands;
    }
    if (directives < operands) {
        return format_fault::too_many_operands;
    }
    return format_fault::none;
}

// Never defined and never constexpr: reaching one while a format is checked
// makes the build fail with its name in the message.
void format_has_an_unsupported_directive();
void format_ends_in_a_lone_percent();
void format_has_more_directives_than_operands();
void format_has_more_operands_than_directives();

std::string join_line(std::initializer_list<std::string_view> operands);
std::string format(std::string_view checked_format,
                   std::initializer_list<std::string_view> operands);

} // namespace detail

// A format string that has been checked against its operands at compile time.
template <class... Operands> class format_string
{
public:
    consteval format_string(const char* format) : format_{format}
    {
        switch (detail::check_format(format_, sizeof...(Operands))) {
        case detail::format_fault::none:
            break;
        case detail::format_fault::unsupported_directive:
            detail::format_has_an_unsupported_directive();
            break;
        case detail::format_fault::lone_percent:
            detail::format_ends_in_a_lone_percent();
            break;
        case detail::format_fault::too_few_operands:
            detail::format_has_more_directives_than_operands();
            break;
        case detail::format_fault::too_many_operands:
            detail::format_has_more_operands_than_directives();
            break;
        }
    }

    constexpr std::string_view get() const
    {
        return format_;
    }

private:
    std::string_view format_;
};

// Writes the operands unchanged, one blank between each two, then a line feed.
template <text... Operands> void println(const Operands&... operands)
{
    detail::write_stdout(detail::join_line({std::string_view{operands}...}));
}

// Writes the format with each "%s" replaced by the next operand, unchanged,
// and nothing after it.
template <text... Operands>
void printf(format_string<std::type_identity_t<Operands>...> format, const Operands&... operands)
{
    detail::write_stdout(detail::format(format.get(), {std::string_view{operands}...}));
}

// Returns `in` with occurrences of `old_text` replaced by `new_text`, left to
// right and without overlap: all of them when `count` is negative, otherwise at
// most `count`. An empty `old_text` matches nothing.
std::string replace(std::string_view in, std::string_view old_text, std::string_view new_text,
                    int count);

} // namespace rt
