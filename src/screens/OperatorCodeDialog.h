#pragma once

#include <QDialog>
#include <QPointer>

class OperatorGate;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the operator's code before an operator's dialog opens: a small
// dialog in the program's skin, the code hidden as it is typed (on the
// on-screen keyboard on a touch stand). "Aceptar" checks it at the gate: the
// right code closes the dialog accepted; a wrong one, or one typed during
// the pause, leaves it open with the reason; "Cancelar" closes it. Its
// rules name its own widgets: the on-screen keyboard, a child of the dialog
// while it types into it, keeps its own look.
class OperatorCodeDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit OperatorCodeDialog(OperatorGate& gate, QWidget* owner = nullptr);

    QLineEdit* edtCodigo() const { return m_edtCodigo; }
    QLabel* lblAviso() const { return m_lblAviso; }
    QPushButton* btnAceptar() const { return m_btnAceptar; }
    QPushButton* btnCancelar() const { return m_btnCancelar; }

    static const QString kCaption;
    static const QString kWrongCode;
    static const QString kPaused;

signals:
    // A code was checked and refused; the text says why.
    void refused(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnAceptarClick();

    QPointer<OperatorGate> m_gate;
    QLineEdit* m_edtCodigo;
    QLabel* m_lblAviso;
    QPushButton* m_btnAceptar;
    QPushButton* m_btnCancelar;
};
