// The DOS error a call ends with, for the tests of failures.
#pragma once

#include <functional>

#include "platform/dos_error.h"

namespace testing_support {

// The code of the dos::DosError that f throws; 0 when it throws none.
inline int DosCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const dos::DosError& e) {
        return e.code();
    }
    return 0;
}

}  // namespace testing_support
