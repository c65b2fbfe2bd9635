/*
 * Builds the registration screen's widgets at fixed sample positions, then on each preparation
 * places them from the presentation's settings and loads the consent text and the two choice
 * lists. Continuing checks the signature, then the data, then the consent; it fills a Registration
 * from the fields and hands it to the visit, going to the screen the visit returns. A double click
 * on the name field asks for the operator code and runs the user picker, which fills the fields
 * from a local or a server physician. m_pickedUserId and m_serverPick carry that choice into the
 * next registration. Failures in the click handlers reach the error box through ErrorBox::guard.
 */
#include "screens/FormRegistro.h"

#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/MessageDialog.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "engine/LumoraEngine.h"
#include "forward/ServerSettings.h"
#include "screens/ConsentTick.h"
#include "screens/ConsentView.h"
#include "screens/FrmCogerUsuario.h"
#include "screens/OperatorAccess.h"
#include "screens/RegistroChoiceBox.h"
#include "screens/RegistroStyle.h"
#include "screens/SignatureArea.h"
#include "visit/RegistroChoices.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QKeyEvent>
#include <QLineEdit>

// Shown by doContinue when no signature has been drawn. The signature is checked before the data,
// so an unsigned form shows this message even when fields are missing too.
const QString TformRegistro::kMissingSignature =
    QStringLiteral("Es necesaria la firma para concluir el registro");
const QString TformRegistro::kMissingData =
    QStringLiteral("Es necesario introducir todos los datos solicitados correctamente. Gracias");
const QString TformRegistro::kMissingConsent = QStringLiteral(
    "Es necesario aceptar la información sobre protección de datos para concluir el registro");
const QString TformRegistro::kConsentChanged =
    QStringLiteral("La información sobre protección de datos ha cambiado desde su último "
                   "registro. Léala y, si está de acuerdo, acéptela para continuar.");

namespace {

// The background element that PrepareScreen loads.
const QString kFondo = QStringLiteral("interfaz/registro/fondo");

bool isBlankText(const QString& text)
{
    // Only a non-empty text made only of white space counts as blank, so key presses that carry no
    // text, such as Shift or the arrows, still reach the e-mail field.
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        if (!ch.isSpace())
            return false;
    }
    return true;
}

} // namespace

TformRegistro::TformRegistro(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent)
    : ScreenForm(dlgMensaje, parent)
    , m_visit(visit)
    , m_btnContinuar(new TGlimButton(fondo()))
    , m_btnMenu(new TGlimButton(fondo()))
    , m_edtNombre(createEdit(QStringLiteral("edtNombre")))
    , m_edtApellido1(createEdit(QStringLiteral("edtApellido1")))
    , m_edtApellido2(createEdit(QStringLiteral("edtApellido2")))
    , m_edtEmail(createEdit(QStringLiteral("edtEmail")))
    , m_cmbEspecialidad(new RegistroChoiceBox(fondo()))
    , m_cmbProvincia(new RegistroChoiceBox(fondo()))
    , m_imgFirma(new SignatureArea(fondo()))
    , m_txtConsentimiento(new ConsentView(fondo()))
    , m_chkConsentimiento(new ConsentTick(QStringLiteral("chkConsentimiento"), fondo()))
    , m_chkComunicaciones(new ConsentTick(QStringLiteral("chkComunicaciones"), fondo()))
{
    setObjectName(QStringLiteral("formRegistro"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    setFont(font);

    // The captions lie over the button pictures.
    m_btnContinuar->setObjectName(QStringLiteral("btnContinuar"));
    m_btnContinuar->setBitmapLayout(TGlimButtonLayout::blBitmapUnder);
    m_btnContinuar->setCaption(QStringLiteral("Continuar"));
    // In this code only the continue button gets mouse-in and click sounds; the menu button has
    // none.
    m_btnContinuar->setSoundMouseInResource(QStringLiteral("TICK1"));
    m_btnContinuar->setSoundMouseIn(true);
    m_btnContinuar->setSoundClickResource(QStringLiteral("TICK2"));
    m_btnContinuar->setSoundClick(true);
    connect(m_btnContinuar, &TGlimButton::OnClick, this, &TformRegistro::btnContinuarClick);

    m_btnMenu->setObjectName(QStringLiteral("btnMenu"));
    m_btnMenu->setBitmapLayout(TGlimButtonLayout::blBitmapUnder);
    m_btnMenu->setCaption(QStringLiteral("Menú principal"));
    connect(m_btnMenu, &TGlimButton::OnClick, this, &TformRegistro::btnMenuClick);

    const QString style = RegistroInputStyle();
    m_cmbEspecialidad->setObjectName(QStringLiteral("cmbEspecialidad"));
    m_cmbEspecialidad->setPlaceholderText(QStringLiteral("Especialidad"));
    m_cmbProvincia->setObjectName(QStringLiteral("cmbProvincia"));
    m_cmbProvincia->setPlaceholderText(QStringLiteral("Provincia"));
    // Styled once the form's font is set, so that they take it.
    const QList<QWidget*> inputs{m_edtNombre, m_edtApellido1,    m_edtApellido2,
                                 m_edtEmail,  m_cmbEspecialidad, m_cmbProvincia};
    for (QWidget* input : inputs) {
        input->setStyleSheet(style);
        // StrongFocus lets both Tab and a click give focus, which the tab chain below relies on.
        input->setFocusPolicy(Qt::StrongFocus);
    }
    // Tab chain: name, both surnames, e-mail, speciality, province. Once the ticks are placed
    // further down, it continues to the consent tick and then the communications tick.
    QWidget::setTabOrder(m_edtNombre, m_edtApellido1);
    QWidget::setTabOrder(m_edtApellido1, m_edtApellido2);
    QWidget::setTabOrder(m_edtApellido2, m_edtEmail);
    QWidget::setTabOrder(m_edtEmail, m_cmbEspecialidad);
    QWidget::setTabOrder(m_cmbEspecialidad, m_cmbProvincia);

    // Named as the screen's labels name them, for assistive technology; the
    // e-mail field asks for the keyboard's e-mail layout.
    const QList<QPair<QWidget*, QString>> names{
        {m_edtNombre, QStringLiteral("Nombre")},
        {m_edtApellido1, QStringLiteral("Primer apellido")},
        {m_edtApellido2, QStringLiteral("Segundo apellido")},
        {m_edtEmail, QStringLiteral("Correo electrónico")},
        {m_cmbEspecialidad, QStringLiteral("Especialidad")},
        {m_cmbProvincia, QStringLiteral("Provincia")}};
    for (const auto& [input, name] : names)
        input->setAccessibleName(name);
    m_edtEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                    Qt::ImhNoPredictiveText);

    // eventFilter drops typed blanks in the e-mail field and turns a double click on the name
    // field into the pick of a stored physician.
    m_edtNombre->installEventFilter(this);
    m_edtEmail->installEventFilter(this);

    // The signature area takes its place from the class constants, and PrepareScreen does not move
    // it, unlike the inputs.
    m_imgFirma->setGeometry(SignatureLeft, SignatureTop, SignatureWidth, SignatureHeight);
    // The sample's layout, kept when the settings leave a place out.
    m_btnContinuar->setGeometry(752, 680, 200, 48);
    m_btnMenu->setGeometry(72, 680, 200, 48);
    m_edtNombre->setGeometry(246, 170, 525, 32);
    m_edtApellido1->setGeometry(246, 215, 525, 32);
    m_edtApellido2->setGeometry(246, 260, 525, 32);
    m_edtEmail->setGeometry(246, 305, 525, 32);
    m_cmbEspecialidad->setGeometry(246, 350, 258, 32);
    m_cmbProvincia->setGeometry(513, 350, 258, 32);
    // Shown only when the presentation gives a consent text.
    m_txtConsentimiento->hide();
    m_txtConsentimiento->setGeometry(590, 164, 366, 226);
    m_chkConsentimiento->setGeometry(246, 610, 710, 34);
    m_chkComunicaciones->setGeometry(246, 644, 710, 34);
    QWidget::setTabOrder(m_cmbProvincia, m_chkConsentimiento);
    QWidget::setTabOrder(m_chkConsentimiento, m_chkComunicaciones);
    // Blank from the start, also when no transition starts the screen.
    m_imgFirma->clear();

    FormCreate(QStringLiteral("interfaz/vademecum/fondo"));
}

QLineEdit* TformRegistro::createEdit(const QString& name)
{
    // Parented to the background panel like the other controls here, so Qt deletes it with that
    // panel.
    auto* edit = new QLineEdit(fondo());
    edit->setObjectName(name);
    return edit;
}

bool TformRegistro::SignatureDrawn() const
{
    return m_imgFirma->signatureDrawn();
}

bool TformRegistro::PenDown() const
{
    return m_imgFirma->penDown();
}

void TformRegistro::PrepareScreen()
{
    Engine->LoadBackground(fondo(), kFondo);
    Engine->SkinButton(m_btnContinuar, QStringLiteral("interfaz/registro/boton_Guardar"));
    Engine->PlaceControl(m_edtNombre, QStringLiteral("interfaz/registro/EDIT_NOMBRE"));
    Engine->PlaceControl(m_edtApellido1, QStringLiteral("interfaz/registro/EDIT_APELLIDO1"));
    Engine->PlaceControl(m_edtApellido2, QStringLiteral("interfaz/registro/EDIT_APELLIDO2"));
    Engine->PlaceControl(m_edtEmail, QStringLiteral("interfaz/registro/EDIT_EMAIL"));
    Engine->PlaceControl(m_cmbEspecialidad, QStringLiteral("interfaz/registro/CMB_ESPECIALIDAD"));
    Engine->PlaceControl(m_cmbProvincia, QStringLiteral("interfaz/registro/CMB_PROVINCIA"));
    Engine->SkinButton(m_btnMenu, QStringLiteral("interfaz/registro/boton_Menu"));
    // The consent is prepared before the lists are read, so it is settled even when reading a list
    // throws.
    PrepareConsent();
    // A list that cannot be read stops the preparation here.
    m_cmbEspecialidad->setEntries(
        ReadChoiceList(ProgramFolder + QStringLiteral("DAT\\ESPECIALIDADES.TXT")));
    m_cmbProvincia->setEntries(
        ReadChoiceList(ProgramFolder + QStringLiteral("DAT\\PROVINCIAS.TXT")));
}

void TformRegistro::PrepareConsent()
{
    // Cleared first, so a presentation without a consent element keeps no text and no asked flag
    // from an earlier preparation.
    m_consent.reset();
    m_consentAsked = false;
    try {
        m_consent =
            ConsentText::fromSettings(Engine->FindParams(ConsentText::kElement),
                                      Engine->FindParams(ConsentText::kCommunicationsElement),
                                      Engine->ElementFileFolder(ConsentText::kElement));
        // Asked only when fromSettings returns a text; an empty optional means the presentation
        // asks for no consent.
        m_consentAsked = m_consent.has_value();
    } catch (const CorvanaError& error) {
        // Asked for but unreadable: shown as such, and no one can register.
        m_consentAsked = true;
        qCWarning(lcScreens).noquote() << "consent text not shown:" << error.message();
        ErrorBox::show(error.message());
    }
    // Without a consent the view stays hidden and doContinue never checks the tick.
    if (!m_consentAsked)
        return;
    Engine->PlaceControl(m_txtConsentimiento,
                         QStringLiteral("interfaz/registro/TEXTO_CONSENTIMIENTO"));
    Engine->PlaceControl(m_chkConsentimiento,
                         QStringLiteral("interfaz/registro/CHK_CONSENTIMIENTO"));
    Engine->PlaceControl(m_chkComunicaciones,
                         QStringLiteral("interfaz/registro/CHK_COMUNICACIONES"));
    // A readable text is shown. Otherwise the view says it is unavailable and the tick is disabled
    // below, so kMissingConsent stops every registration.
    if (m_consent)
        m_txtConsentimiento->showConsent(*m_consent);
    else
        m_txtConsentimiento->showUnavailable();
    m_txtConsentimiento->show();
    m_chkConsentimiento->setText(m_consent ? m_consent->acceptWording()
                                           : ConsentText::kDefaultAcceptWording);
    m_chkConsentimiento->setEnabled(m_consent.has_value());
    m_chkConsentimiento->show();
    // The communications tick is offered only when the text has its own wording for it; an empty
    // wording hides the tick.
    const bool offersCommunications = m_consent && !m_consent->communicationsWording().isEmpty();
    if (offersCommunications)
        m_chkComunicaciones->setText(m_consent->communicationsWording());
    m_chkComunicaciones->setVisible(offersCommunications);
}

void TformRegistro::StartScreen()
{
    // Each start of the screen begins with a blank signature, while the typed fields keep their
    // text.
    ClearSignature();
    // As on any form shown, the first field in tab order takes the focus.
    m_edtNombre->setFocus(Qt::OtherFocusReason);
}

void TformRegistro::ClearSignature()
{
    m_imgFirma->clear();
}

bool TformRegistro::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the event before the line edit sees it.
    if (watched == m_edtEmail && event->type() == QEvent::KeyPress) {
        // Typed blanks are dropped; pasted text is taken as it is.
        // Tab, Backtab and Enter keep moving the focus.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                           key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The moves check is needed because Tab's text is a tab character, which isBlankText
        // counts as blank; without the check the focus could not leave the field by keyboard. A
        // typed space is swallowed.
        if (!moves && isBlankText(key->text()))
            return true;
    } else if (watched == m_edtNombre && event->type() == QEvent::MouseButtonDblClick) {
        // Consumed so the edit does not also select a word; the pick runs instead.
        edtNombreDblClick();
        return true;
    }
    return ScreenForm::eventFilter(watched, event);
}

void TformRegistro::showMessage(const QString& text)
{
    // Every validation message is shown with a single Aceptar button.
    dlgMensaje().showMessage(text, QStringLiteral("Aceptar"));
}

bool TformRegistro::dataValid() const
{
    // Texts as they stand: blanks count as content; the second surname may
    // be empty.
    return !m_edtNombre->text().isEmpty() && !m_edtApellido1->text().isEmpty() &&
           !m_edtEmail->text().isEmpty() && m_edtEmail->text().contains(QLatin1Char('@')) &&
           !m_cmbEspecialidad->currentText().isEmpty() && !m_cmbProvincia->currentText().isEmpty();
}

void TformRegistro::btnContinuarClick()
{
    // A CorvanaError thrown by doContinue, such as the missing database below, ends in the error
    // box instead of leaving the slot.
    ErrorBox::guard([this] { doContinue(); });
}

void TformRegistro::doContinue()
{
    // The checks run in this order and stop at the first failure, so each click shows at most one
    // message.
    if (!SignatureDrawn()) {
        showMessage(kMissingSignature);
        return;
    }
    if (!dataValid()) {
        showMessage(kMissingData);
        return;
    }
    // The tick is needed only when a consent was asked for. When the text was unreadable the tick
    // is disabled, so this check always stops the registration.
    if (m_consentAsked && !m_chkConsentimiento->isChecked()) {
        showMessage(kMissingConsent);
        return;
    }

    Registration registration;
    TRegistroKMX& physician = registration.physician;
    physician.nombre = m_edtNombre->text();
    physician.apellido1 = m_edtApellido1->text();
    physician.apellido2 = m_edtApellido2->text();
    physician.email = m_edtEmail->text();
    // Both the index and the text of each choice are stored.
    physician.nEspecialidad = m_cmbEspecialidad->currentIndex();
    physician.especialidad = m_cmbEspecialidad->currentText();
    physician.nProvincia = m_cmbProvincia->currentIndex();
    physician.provincia = m_cmbProvincia->currentText();
    // The drawn picture is encoded and stored with the physician.
    physician.firma = EncodeSignature(m_imgFirma->bitmap());
    // A pick from the kiosk leaves a positive id and no server pick. A server pick leaves -1 with
    // m_serverPick set. A cancelled pick leaves -1, and no pick leaves 0.
    registration.pickedUserId = m_pickedUserId;
    registration.serverPick = m_serverPick;
    // Points into m_consent, which lives as long as this form; it is null when there is no
    // readable consent.
    registration.consent = m_consent ? &*m_consent : nullptr;
    registration.communications = m_chkComunicaciones->isChecked();

    if (!dmDatos)
        throw CorvanaError(QStringLiteral("No hay base de datos donde guardar el registro."));
    // registerPhysician returns the name of the screen to go to next.
    Engine->GoTo(m_visit.registerPhysician(*dmDatos, registration), 100);
}

void TformRegistro::btnMenuClick()
{
    ErrorBox::guard([] {
        // Leaving by the menu button resets RegistrationCancelled and sets the current menu back
        // to the main one.
        RegistrationCancelled = false;
        CurrentMenu = QStringLiteral("MENU");
        Engine->GoTo(QStringLiteral("Menu"), 10);
    });
}

void TformRegistro::edtNombreDblClick()
{
    ErrorBox::guard([this] { doPick(); });
}

void TformRegistro::doPick()
{
    // Refused ends the pick with nothing changed. Any other answer opens the picker, but only
    // Given lets it search the server.
    const OperatorAccess access = AskOperatorCode(this);
    if (access == OperatorAccess::Refused)
        return;
    // A forwarding kiosk finds returning physicians on the server too, once
    // the operator has given his code.
    const std::optional<ServerSettings> server =
        access != OperatorAccess::Given
            ? std::nullopt
            : ServerSettings::readUsable(m_visit.conf(), dmDatos
                                                             ? dmDatos->DBconexion().connectionString()
                                                             : QString());
    std::optional<ServerPick> fromServer;
    // PickUser resets fromServer and sets it only when a server physician was chosen; in that case
    // the returned id is -1.
    const int pickedUserId = PickUser(window(), server ? &*server : nullptr, fromServer);
    if (fromServer) {
        // A server pick replaces any earlier local pick. Its consent is passed as unchanged, so no
        // changed-text message is shown.
        m_pickedUserId = -1;
        m_serverPick = fromServer;
        showPicked(fromServer->physician);
        ShowPickedConsent(false);
        return;
    }
    m_pickedUserId = pickedUserId;
    m_serverPick.reset();
    // Cancelled or nothing chosen: the fields stay as they were typed.
    if (m_pickedUserId <= 0)
        return;
    const std::optional<PickedPhysician> picked =
        m_visit.takePicked(*dmDatos, m_pickedUserId, m_consent ? &*m_consent : nullptr);
    if (!picked) {
        // Deleted since it was listed: nothing to copy.
        m_pickedUserId = -1;
        return;
    }
    showPicked(picked->physician);
    ShowPickedConsent(picked->consentChanged);
}

void TformRegistro::showPicked(const TRegistroKMX& picked)
{
    m_edtNombre->setText(picked.nombre);
    m_edtApellido1->setText(picked.apellido1);
    m_edtApellido2->setText(picked.apellido2);
    m_edtEmail->setText(picked.email);
    // The choices are matched by the stored text, not by the stored index.
    m_cmbEspecialidad->setCurrentIndex(
        FindChoice(m_cmbEspecialidad->entries(), picked.especialidad));
    m_cmbProvincia->setCurrentIndex(FindChoice(m_cmbProvincia->entries(), picked.provincia));
    // Picked by the operator, he signs and consents again on the screen
    // before anything is stored in his name; his stored signature stays
    // unseen.
    ClearSignature();
}

void TformRegistro::ShowPickedConsent(bool changed)
{
    // Both ticks are cleared on every pick, even when no consent is shown.
    m_chkConsentimiento->setChecked(false);
    m_chkComunicaciones->setChecked(false);
    if (!m_consent)
        return;
    // Scrolled back so that he reads the text from its start.
    m_txtConsentimiento->scrollToTop();
    // Another text than the one he accepted: he is told before he reads it.
    if (changed)
        showMessage(kConsentChanged);
}
