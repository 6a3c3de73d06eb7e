/*
 * Shows a text read-only in a fixed-width font, in a dialog with a single close button. The
 * button's reject role leads through the box's rejected signal to QDialog::reject.
 */
#include "textwindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorta::ui {

TextWindow::TextWindow(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent),
      m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextWindow"));
    setWindowTitle(title);
    // The dialog deletes itself when closed, so it must be created with new and its pointer not
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("texto"));
    m_text->setReadOnly(true);
    // Nothing can be edited, so no undo history is kept.
    m_text->setUndoRedoEnabled(false);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);   // a file of fixed-width records keeps its columns
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* fechar = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // The stretch of 1 gives the text the extra height when the window grows.
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(900, 560);
}

}   // namespace vorta::ui
