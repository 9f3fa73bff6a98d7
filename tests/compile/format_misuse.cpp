// Each case is compiled on its own and must fail with the diagnostic that the
// build names for it; valid_format shows that the harness compiles at all.

#include "rt/rt.hpp"

#include <string>

void misuse(const std::string& text)
{
#if defined(MISUSE_valid_format)
    rt::printf("%s and %s, 100%%", text, "more");
#elif defined(MISUSE_unsupported_directive)
    rt::printf("%d", text);
#elif defined(MISUSE_lone_percent)
    rt::printf("%s%", text);
#elif defined(MISUSE_missing_operand)
    rt::printf("%s %s", text);
#elif defined(MISUSE_extra_operand)
    rt::printf("%s", text, text);
#elif defined(MISUSE_operand_not_text)
    rt::printf("%s", 42);
#else
#error "no case chosen"
#endif
}
