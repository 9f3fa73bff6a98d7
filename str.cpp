// str: three Greek number words, printed as stored, with a tab between the
// words and a line end after them, and then with blanks and no line end.

#include "rt/rt.hpp"

#include <string_view>

namespace {

constexpr std::string_view words = "ένα\tδύο\tτρία";

// The words must reach the program as these precomposed UTF-8 bytes: a source
// saved in another encoding, or by an editor that splits off the accents,
// stops the build here.
static_assert(words == "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
                       "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1");

} // namespace

int main()
{
    rt::text s{words};
    rt::println(s);
    s = rt::replace(s, "\t", " ", -1);
    rt::printf("%s", s);
}
