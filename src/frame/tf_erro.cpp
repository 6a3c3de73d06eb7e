/*
 * Turns an exception's text into something the user can read and act on. Translate is the entry
 * point and splits by content: accounting refusals are recorded on the server, listed through a
 * callback and cleared again, while other messages are worded by the server and shown in this
 * window. The raw text is kept beside the worded one, so the context menu can copy both. The
 * window is reused between messages, which is why it is centred anew whenever it goes from hidden
 * to visible.
 */
#include "tf_erro.h"

#include "platform/db/query.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/popupmenu.h"

#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QScreen>
#include <QLabel>
#include <QStyle>
#include <QPlainTextEdit>
#include <QToolButton>

namespace vorta::frame {

std::function<void()> TF_Erro::showAccountingInconsistencies;
bool TF_Erro::showModal = true;

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Background: a navy frame with a band at the left where the icon sits.
    auto* band = new QLabel(this);
    // Created first, so the icon, memo and button stack above it. The stops at 0.3 and 0.301 make
    // a hard edge near x = 144 of 479, left of the memo at 159.
    band->setObjectName(QStringLiteral("Image1"));
    band->setGeometry(0, 0, 479, 208);
    band->setStyleSheet(
        QStringLiteral("QLabel { border: 2px solid #000080; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                       " stop:0 #dfe6f3, stop:0.3 #dfe6f3, stop:0.301 white, stop:1 white); }"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image2"));
    icon->setGeometry(164, 14, 53, 57);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #000080; background: transparent; }"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: #000080; font-weight: bold; }"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), Memo1);
    PopupMenu1->addItem(QStringLiteral("Copiarinformaestcnicas1"), QStringLiteral("Copiar informações técnicas"), {},
                        [this] { Copiarinformaestcnicas1Click(); });
    PopupMenu1->addItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return),
                        [this] { SpeedButton1Click(); });
    Memo1->setFocus();
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::setVisible(bool visible)
{
    // Both exec() and show() pass through here. A window already visible is not moved, so one the
    // user has dragged stays put.
    if (visible && !isVisible()) {
        // The dialog centres itself only while it was never placed; the second message would show
        // wherever the first was left (a window manager may put a frameless window at the corner).
        QScreen* screen = QApplication::activeWindow() && QApplication::activeWindow() != this
            ? QApplication::activeWindow()->screen()
            : QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // With an available area of 1920 x 1040 at the origin, the centre is (959, 519) and
            // the 479 x 208 window lands at (720, 416).
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QStringList lines;
    lines << QStringLiteral("****** Mensagem Exibida ******");
    QString shown;
    // Each line gets its own CRLF and the loop below adds one more per entry, so "A\nB" is copied
    // as two lines followed by two blank ones before the technical heading.
    for (const QString& l : Memo1->toPlainText().split(QLatin1Char('\n')))
        shown += l + QStringLiteral("\r\n");
    lines << shown;
    lines << QString();
    lines << QStringLiteral("****** Mensagem Técnica ******");
    lines << sMensagemTecnica;
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    ui::DialogService::instance().setClipboardText(text);
}

bool TF_Erro::ehErroContabil(const QString& message)
{
    // Case-sensitive, and found anywhere in the text, since the marker may be surrounded by other
    // error text.
    return message.contains(QLatin1String("CTB_ONLINE"));
}

void TF_Erro::Translate(QObject*, const QString& message)
{
    if (ehErroContabil(message)) {
        {
            db::Query q;
            // The pieces are joined without a separator; the leading blanks keep BEGIN apart from
            // the procedure name.
            q.setSqlText(QStringLiteral("BEGIN")
                         + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                         + QStringLiteral("END;"));
            q.execSql();
        }
        std::exception_ptr failure;
        try {
            // An empty std::function would throw when called, hence the test. A failure in the
            // list is held back so that the clean-up below still runs, and is rethrown afterwards;
            // if the clean-up itself throws, that exception goes out instead.
            if (showAccountingInconsistencies)
                showAccountingInconsistencies();
        } catch (...) {
            failure = std::current_exception();
        }
        db::Query q;
        q.setSqlText(QStringLiteral("BEGIN")
                     + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                     + QStringLiteral("  DELETE VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
        q.execSql();
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    // Stored before the query, so the raw text is kept even if the wording fails. The accounting
    // road returns earlier and leaves the previous text in place.
    sMensagemTecnica = message;
    {
        // The block destroys the query before the window opens, so it does not live on through the
        // modal loop.
        db::Query q;
        q.setSqlText(QStringLiteral("select vorta.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setAsString(message);
        q.open();
        Memo1->setPlainText(q.fieldByName(QStringLiteral("mensagem")).asString());
    }
    if (showModal)
        exec();
    else
        show();
}

}   // namespace vorta::frame
