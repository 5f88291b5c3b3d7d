// A mapped input that another process shrinks while it is read: the pages
// past its new end would kill the process with SIGBUS. While a guard is
// alive, such a page of its range is replaced by a page of zeros and the
// guard remembers it, so that the reader finishes its pass and the caller
// reports the input as changed instead of dying.
#pragma once

#include <string_view>

namespace gedcom {

class MappedInputGuard {
public:
    explicit MappedInputGuard(std::string_view range);
    ~MappedInputGuard();
    MappedInputGuard(const MappedInputGuard&) = delete;
    MappedInputGuard& operator=(const MappedInputGuard&) = delete;
    // A page of the range could not be read since the guard began.
    bool Faulted() const;

private:
    int slot_ = -1;
};

}  // namespace gedcom
