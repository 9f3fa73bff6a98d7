// The run-time layer that str stands on: printing a line, printing by a
// format, and text replacement. Texts are UTF-8 bytes with an explicit length;
// every print hands its whole result to standard output in one write, whose
// result nobody examines.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace rt {

// What prints take as a Text operand: anything that views as UTF-8 bytes.
template <class T>
concept textual = std::convertible_to<const T&, std::string_view>;

// A Text made at run time: UTF-8 bytes with an explicit length, never changed
// once made. Not a std::string, whose growth can throw and so links the C++
// run time's exception support, which allocates a pool at start-up and
// touches pages on every run of a program whose whole cost is its start-up; a
// Text takes its bytes from malloc and never throws.
class text
{
public:
    text() noexcept = default;
    explicit text(std::string_view bytes);
    text(text&& other) noexcept;
    text& operator=(text&& other) noexcept;
    text(const text&) = delete;
    text& operator=(const text&) = delete;
    ~text();

    operator std::string_view() const noexcept
    {
        return {bytes_, size_};
    }

private:
    // Takes a buffer of `size` bytes that `fill` writes in full.
    template <class Fill>
    text(std::size_t size, Fill fill);

    friend text replace(std::string_view, std::string_view, std::string_view, int);

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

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

using operand_list = std::initializer_list<std::string_view>;

// Outputs up to this size, all of str's among them, are composed on the stack,
// so that a print costs no allocation; the size is kept small enough not to
// touch another page of stack.
inline constexpr std::size_t stack_output_size = 128;

// Each print first sizes its output, then composes it into a buffer of that
// size and hands it over in one write.
std::size_t line_size(operand_list operands);
char* compose_line(char* out, operand_list operands);
void print_line(operand_list operands);

std::size_t formatted_size(std::string_view checked_format, operand_list operands);
char* compose_formatted(char* out, std::string_view checked_format, operand_list operands);
void print_formatted(std::string_view checked_format, operand_list operands);

} // namespace detail

// A format string that has been checked against its operands at compile time.
template <class... Operands>
class format_string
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
template <textual... Operands>
void println(const Operands&... operands)
{
    detail::print_line({std::string_view{operands}...});
}

// Writes the format with each "%s" replaced by the next operand, unchanged,
// and nothing after it.
template <textual... Operands>
void printf(format_string<std::type_identity_t<Operands>...> format, const Operands&... operands)
{
    detail::print_formatted(format.get(), {std::string_view{operands}...});
}

// Returns `in` with occurrences of `old_text` replaced by `new_text`, left to
// right and without overlap: all of them when `count` is negative, otherwise at
// most `count`. An empty `old_text` matches nothing.
text replace(std::string_view in, std::string_view old_text, std::string_view new_text, int count);

} // namespace rt
