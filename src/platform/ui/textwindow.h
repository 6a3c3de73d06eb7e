#pragma once
// A window of our own that shows a text read-only, in a fixed-width font, with a "Fechar" button:
// where the system has no viewer for a file, the file's text is read here.
//
//     auto* janela = new TextWindow(QStringLiteral("ABAST.txt"), texto, this);
//     janela->show();   // deletes itself when closed

#include "uiexport.h"

#include <QDialog>

class QPlainTextEdit;

namespace vorta::ui {

class VORTA_UI_EXPORT TextWindow : public QDialog {
    Q_OBJECT
public:
    TextWindow(const QString& title, const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* textBox() const { return m_text; }

private:
    QPlainTextEdit* m_text;
};

}   // namespace vorta::ui
