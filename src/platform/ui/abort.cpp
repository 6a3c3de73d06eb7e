#include "abort.h"

namespace vorta::ui {

// Out of line, so that the type has one home and is caught across library boundaries.
Abort::~Abort() = default;

const char* Abort::what() const noexcept
{
    return "Operation aborted";
}

}   // namespace vorta::ui
