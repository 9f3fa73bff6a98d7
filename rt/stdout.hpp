// Standard output, as each platform provides it. One file per platform
// defines this; the build picks the file.
#pragma once

#include <string_view>

namespace rt::detail {

// Hands the bytes to standard output in one write. Whether they arrived is
// deliberately not reported: a print that fails changes nothing after it.
void write_stdout(std::string_view bytes) noexcept;

} // namespace rt::detail
