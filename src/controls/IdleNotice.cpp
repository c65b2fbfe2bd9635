#include "controls/IdleNotice.h"

#include "controls/MessageDialog.h"

#include <QLabel>
#include <QPushButton>

// Wraps a one-button message dialog that asks whether the user is still there and shows a large
// countdown number. showCountdown sets the number, brings the dialog forward and focuses its
// button, and setSecondsLeft redraws the number while it is shown. The continued signal fires when
// the dialog finishes by any path other than withdraw.
IdleNotice::IdleNotice(QWidget* parent)
    : QObject(parent)
    , m_dialog(new MessageDialog(parent))
{
    m_dialog->setObjectName(QStringLiteral("dlgInactividad"));
    m_dialog->setButtonCount(1);
    m_dialog->setButtonCaption(0, QStringLiteral("Continuar"));
    m_dialog->textLabel()->setTextFormat(Qt::RichText);
    // Read and pressed from a step away, by a finger.
    m_dialog->button(0)->setStyleSheet(
        QStringLiteral("min-height: 52px; min-width: 200px; font-size: 20px;"));
    connect(m_dialog, &QDialog::finished, this, [this] {
        if (!m_withdrawing)
            emit continued();
    });
}

bool IdleNotice::isShown() const
{
    return m_dialog->isVisible();
}

void IdleNotice::showCountdown(int secondsLeft)
{
    setSecondsLeft(secondsLeft);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    m_dialog->button(0)->setFocus();
}

void IdleNotice::setSecondsLeft(int secondsLeft)
{
    m_secondsLeft = secondsLeft;
    m_dialog->setText(QStringLiteral("<span style=\"font-size:28px\">¿Sigue ahí?</span><br>"
                                     "<span style=\"font-size:64px; font-weight:bold\">%1</span>")
                          .arg(secondsLeft));
}

void IdleNotice::withdraw()
{
    if (!m_dialog->isVisible())
        return;
    // The flag is raised only around reject, because reject emits finished before it returns, so
    // the finished handler sees the flag and skips continued.
    m_withdrawing = true;
    m_dialog->reject();
    m_withdrawing = false;
}
