#pragma once

#include "operator/OperatorCode.h"
#include "screens/OperatorCodeDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers the operator's code dialog as an operator would: types each code
// in turn and presses "Aceptar", then "Cancelar" once the codes are spent.
// Keeps the reasons the dialog gave for refusing.
class OperatorCodeAnswer final : public QObject
{
public:
    explicit OperatorCodeAnswer(QStringList codes)
        : m_codes(std::move(codes))
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, &OperatorCodeAnswer::answer);
        m_poll.start();
    }

    bool asked() const { return m_asked; }
    const QStringList& refusals() const { return m_refusals; }

    // Stores the hash of a code in a CONF.INI, as corvana-datos does.
    static void setCode(const QString& confFile, const QString& code)
    {
        OperatorCode::write(confFile, OperatorCode::hash(code));
    }

private:
    void answer()
    {
        auto* dialog = qobject_cast<OperatorCodeDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (!m_asked) {
            m_asked = true;
            connect(dialog, &OperatorCodeDialog::refused, this,
                    [this](const QString& reason) { m_refusals << reason; });
        }
        if (m_codes.isEmpty()) {
            dialog->btnCancelar()->click();
            return;
        }
        dialog->edtCodigo()->setText(m_codes.takeFirst());
        dialog->btnAceptar()->click();
    }

    QStringList m_codes;
    QStringList m_refusals;
    QTimer m_poll;
    bool m_asked = false;
};
