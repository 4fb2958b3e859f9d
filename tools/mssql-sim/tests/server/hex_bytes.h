// Bytes written as hex digit pairs, blanks and other separators ignored: "04 00  ff ff".
#pragma once

#include <cctype>
#include <string>

#include "bytes.h"

namespace simtest {

inline sim::tds::Bytes hexBytes(const std::string& text) {
    sim::tds::Bytes out;
    for (size_t i = 0; i < text.size();) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

}  // namespace simtest
