#pragma once
// A line edit bound to a field (the host framework's data-aware edit): see FieldLink.
//
//     auto* edt = new DbEdit(this);
//     edt->dataLink().bind(&dsParametros, QStringLiteral("CAMINHO_ARQUIVO_EPTA"));
//     edt->dataLink().setOnExit([this](QObject* sender) { edtCaminhoArquivoExit(sender); });

#include "fieldlink.h"
#include "uiexport.h"

#include <QLineEdit>

namespace vorta::ui {

class VORTA_UI_EXPORT DbEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }

private:
    FieldLink* m_link;
};

}   // namespace vorta::ui
