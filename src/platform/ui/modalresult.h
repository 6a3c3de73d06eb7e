#pragma once
// Results of modal windows and message boxes, numbered as the host's framework numbers them
// (a caller may pass them on as plain integers: 6 is Yes).

namespace vorta::ui {

enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

}   // namespace vorta::ui
