#pragma once

#include "forward/ServerPhysician.h"
#include "screens/ScreenForm.h"

#include <optional>

class MessageDialog;
class QLineEdit;
class RegistroChoiceBox;
class SignatureArea;
class TGlimButton;

// The registration screen: the physician's name, surnames, e-mail,
// speciality, province and a signature drawn with the mouse. Continuing
// checks the data, keeps them in CurrentPhysician, stores them in the
// database and goes back to the menu section (or on to the sending screen
// when registration was asked for on the way there). A double click on the
// name field fills the form from a physician already stored.
class TformRegistro final : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr int SignatureLeft = 246;
    static constexpr int SignatureTop = 400;
    static constexpr int SignatureWidth = 525;
    static constexpr int SignatureHeight = 203;

    explicit TformRegistro(MessageDialog& dlgMensaje, QWidget* parent = nullptr);

    TGlimButton* btnContinuar() const { return m_btnContinuar; }
    TGlimButton* btnMenu() const { return m_btnMenu; }
    QLineEdit* edtNombre() const { return m_edtNombre; }
    QLineEdit* edtApellido1() const { return m_edtApellido1; }
    QLineEdit* edtApellido2() const { return m_edtApellido2; }
    QLineEdit* edtEmail() const { return m_edtEmail; }
    RegistroChoiceBox* cmbEspecialidad() const { return m_cmbEspecialidad; }
    RegistroChoiceBox* cmbProvincia() const { return m_cmbProvincia; }
    SignatureArea* imgFirma() const { return m_imgFirma; }

    bool SignatureDrawn() const;
    bool PenDown() const;
    // The picked physician's key (IdUsuario), -1 after a cancelled pick, 0
    // when none was picked.
    int PickedUserId() const { return m_pickedUserId; }

    // Event handlers; failures go to the standard error box.
    void btnContinuarClick();
    void btnMenuClick();
    void edtNombreDblClick();

    static const QString kMissingSignature;
    static const QString kMissingData;

protected:
    void PrepareScreen() override;
    void StartScreen() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* createEdit(const QString& name);
    void doContinue();
    void doPick();
    void showPicked(const TRegistroKMX& picked);
    bool dataValid() const;
    void ClearSignature();
    void LoadSignature(const QByteArray& firma);
    void showMessage(const QString& text);

    TGlimButton* m_btnContinuar;
    TGlimButton* m_btnMenu;
    QLineEdit* m_edtNombre;
    QLineEdit* m_edtApellido1;
    QLineEdit* m_edtApellido2;
    QLineEdit* m_edtEmail;
    RegistroChoiceBox* m_cmbEspecialidad;
    RegistroChoiceBox* m_cmbProvincia;
    SignatureArea* m_imgFirma;
    int m_pickedUserId = 0;
    // A physician picked from the server: stored here when he registers.
    std::optional<ServerPick> m_serverPick;
};
