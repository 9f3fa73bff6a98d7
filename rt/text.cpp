#include "rt/rt.hpp"

#include <cstddef>
#include <limits>

namespace rt {

namespace detail {

std::string join_line(std::initializer_list<std::string_view> operands)
{
    std::size_t size = operands.size() == 0 ? 1 : operands.size(); // blanks and the line feed
    for (std::string_view operand : operands) {
        size += operand.size();
    }
    std::string line;
    line.reserve(size);
    for (const std::string_view& operand : operands) {
        if (&operand != operands.begin()) {
            line += ' ';
        }
        line += operand;
    }
    line += '\n';
    return line;
}

std::string format(std::string_view checked_format,
                   std::initializer_list<std::string_view> operands)
{
    std::size_t size = checked_format.size();
    for (std::string_view operand : operands) {
        size += operand.size();
    }
    std::string out;
    out.reserve(size);
    const std::string_view* next = operands.begin();
    for (std::size_t i = 0; i < checked_format.size(); ++i) {
        if (checked_format[i] == '%') {
            ++i;
            if (checked_format[i] == 's') {
                out += *next++;
                continue;
            }
        }
        out += checked_format[i];
    }
    return out;
}

} // namespace detail

std::string replace(std::string_view in, std::string_view old_text, std::string_view new_text,
                    int count)
{
    if (old_text.empty()) {
        return std::string{in};
    }
    const std::size_t limit =
        count < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(count);

    // Count first, so that the result is allocated once at its final size.
    std::size_t matches = 0;
    for (std::size_t at = in.find(old_text); matches < limit && at != std::string_view::npos;
         at = in.find(old_text, at + old_text.size())) {
        ++matches;
    }

    std::string out;
    out.reserve(in.size() - matches * old_text.size() + matches * new_text.size());
    std::size_t from = 0;
    for (std::size_t done = 0; done < matches; ++done) {
        const std::size_t at = in.find(old_text, from);
        out.append(in.substr(from, at - from)).append(new_text);
        from = at + old_text.size();
    }
    out.append(in.substr(from));
    return out;
}

} // namespace rt
