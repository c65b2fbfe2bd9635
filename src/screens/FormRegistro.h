#pragma once

#include "forward/ServerPhysician.h"
#include "privacy/ConsentRecords.h"
#include "privacy/ConsentText.h"
#include "screens/ScreenForm.h"

#include <optional>

class ConsentView;
class MessageDialog;
class QCheckBox;
class QLineEdit;
class RegistroChoiceBox;
class SignatureArea;
class TGlimButton;
class Visit;

// The registration screen: the physician's name, surnames, e-mail,
// speciality, province and a signature drawn with the mouse. Continuing
// checks the data, keeps them in CurrentPhysician, stores them in the
// database and goes back to the menu section (or on to the sending screen
// when registration was asked for on the way there). A double click on the
// name field fills the form from a physician already stored. When the
// presentation gives a consent text, it is shown with a required tick (and
// an optional one for promotional communications), and each acceptance is
// recorded with the physician.
class TformRegistro final : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr int SignatureLeft = 246;
    static constexpr int SignatureTop = 400;
    static constexpr int SignatureWidth = 525;
    static constexpr int SignatureHeight = 203;

    TformRegistro(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent = nullptr);

    TGlimButton* btnContinuar() const { return m_btnContinuar; }
    TGlimButton* btnMenu() const { return m_btnMenu; }
    QLineEdit* edtNombre() const { return m_edtNombre; }
    QLineEdit* edtApellido1() const { return m_edtApellido1; }
    QLineEdit* edtApellido2() const { return m_edtApellido2; }
    QLineEdit* edtEmail() const { return m_edtEmail; }
    RegistroChoiceBox* cmbEspecialidad() const { return m_cmbEspecialidad; }
    RegistroChoiceBox* cmbProvincia() const { return m_cmbProvincia; }
    SignatureArea* imgFirma() const { return m_imgFirma; }
    ConsentView* txtConsentimiento() const { return m_txtConsentimiento; }
    QCheckBox* chkConsentimiento() const { return m_chkConsentimiento; }
    QCheckBox* chkComunicaciones() const { return m_chkComunicaciones; }
    // The presentation's consent text, when it gives one that could be read.
    const std::optional<ConsentText>& Consent() const { return m_consent; }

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
    static const QString kMissingConsent;
    static const QString kConsentChanged;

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
    void showMessage(const QString& text);
    void PrepareConsent();
    // After a pick: the ticks cleared, he accepts again (told when the text
    // changed since he last accepted).
    void ShowPickedConsent(bool changed);

    Visit& m_visit;
    TGlimButton* m_btnContinuar;
    TGlimButton* m_btnMenu;
    QLineEdit* m_edtNombre;
    QLineEdit* m_edtApellido1;
    QLineEdit* m_edtApellido2;
    QLineEdit* m_edtEmail;
    RegistroChoiceBox* m_cmbEspecialidad;
    RegistroChoiceBox* m_cmbProvincia;
    SignatureArea* m_imgFirma;
    ConsentView* m_txtConsentimiento;
    QCheckBox* m_chkConsentimiento;
    QCheckBox* m_chkComunicaciones;
    int m_pickedUserId = 0;
    // The consent is shown when the presentation asks for one, even when
    // its text cannot be read (then it cannot be accepted).
    bool m_consentAsked = false;
    std::optional<ConsentText> m_consent;
    // A physician picked from the server: stored here when he registers.
    std::optional<ServerPick> m_serverPick;
};
