#pragma once
// A label showing a field of the current record (the host framework's data-bound text), optionally
// in navy bold.

#include "fieldlink.h"
#include "uiexport.h"

#include <QLabel>

namespace vorta::ui {

class VORTA_UI_EXPORT DbText : public QLabel {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }
    /// Navy bold text, as the windows show looked-up descriptions.
    void setNavyBold(bool on);

private:
    FieldLink* m_link;
};

}   // namespace vorta::ui
