#pragma once
// A multi-line text box bound to a field: see FieldLink.

#include "fieldlink.h"
#include "uiexport.h"

#include <QPlainTextEdit>

namespace vorta::ui {

class VORTA_UI_EXPORT DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }

private:
    FieldLink* m_link;
};

}   // namespace vorta::ui
