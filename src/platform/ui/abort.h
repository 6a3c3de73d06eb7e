#pragma once
// The silent abort: thrown to end an action whose refusal the user has already been told about (or
// that needs no word). The event guard ends it quietly; it never reaches the exception handler.
//
//     if (dialogs.confirm(tr("Deseja excluir?")) != mrYes)
//         throw Abort();

#include "uicoreexport.h"

#include <exception>

namespace vorta::ui {

class VORTA_UI_CORE_EXPORT Abort : public std::exception {
public:
    Abort() = default;
    ~Abort() override;
    const char* what() const noexcept override;
};

}   // namespace vorta::ui
