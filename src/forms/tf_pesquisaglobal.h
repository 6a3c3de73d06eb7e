#pragma once
// The three generations of the lookup dialog that module start-up creates once each. This is their
// window frame (caption, size, grid over its query); searching, sorting and returning the chosen
// code come with the lookup dialogs themselves.

#include "formsexport.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"

#include <QDialog>

namespace vorta::ui {
class DataGrid;
}

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_PesquisaGlobalBase : public QDialog {
    Q_OBJECT
public:
    TF_PesquisaGlobalBase(const QString& name, int width, int height, QWidget* parent);
    ~TF_PesquisaGlobalBase() override;
    db::Query Query;
    db::DataSource DataSource1;
    ui::DataGrid* DBGrid1 = nullptr;
    int ResultField = 1;
    bool WordSearch = false;
};

class VORTA_FORMS_EXPORT TF_PesquisaGlobal5 : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr) : TF_PesquisaGlobalBase(QStringLiteral("F_PesquisaGlobal5"), 540, 438, parent) {}
};

class VORTA_FORMS_EXPORT TF_PesquisaGlobal2 : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr) : TF_PesquisaGlobalBase(QStringLiteral("F_PesquisaGlobal2"), 705, 440, parent) {}
};

class VORTA_FORMS_EXPORT TF_PesquisaGlobal : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr) : TF_PesquisaGlobalBase(QStringLiteral("F_PesquisaGlobal"), 426, 336, parent) {}
};

} // namespace vorta::forms
