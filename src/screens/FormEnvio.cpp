/*
 * Fills the request-sending screen with a ticked list whose first line is the monograph and whose
 * other lines are the current request's references. Those chosen before are ticked, and the list's
 * colours and place come from the settings. Sending needs a registered physician and stores the
 * text of every ticked line through the visit. It then returns to the menu whether or not storing
 * worked. A double-click opens the document numbered after the line clicked.
 */
#include "screens/FormEnvio.h"

#include "controls/ColorValue.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "controls/GlimButton.h"
#include "controls/HtmlCheckList.h"
#include "controls/MessageDialog.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "engine/LumoraEngine.h"
#include "visit/EnvioOrders.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QApplication>

const QString TformEnvio::kMonograph = QStringLiteral("<br><b><I>**MonoGrafía de Verolax**</I><B>");

namespace {

const QString kFondo = QStringLiteral("interfaz/envio/fondo");
const QString kList = QStringLiteral("interfaz/Envio/lista_Pedido");

QColor settingColour(const QString& path, const QString& name, const QString& defaultValue)
{
    return Engine->ReadColor(path, name, defaultValue);
}

} // namespace

TformEnvio::TformEnvio(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent)
    : ScreenForm(dlgMensaje, parent)
    , m_visit(visit)
    , m_btnMenu(new TGlimButton(fondo()))
    , m_btnEnviar(new TGlimButton(fondo()))
    , m_lstchkPedido(new HtmlCheckList(fondo()))
{
    setObjectName(QStringLiteral("formEnvio"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    setFont(arial);

    m_btnMenu->setObjectName(QStringLiteral("btnMenu"));
    m_btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    // The pictures come from the settings; the captions lie over them.
    for (TGlimButton* button : {m_btnMenu, m_btnEnviar}) {
        button->setBitmapLayout(TGlimButtonLayout::blBitmapUnder);
        // The pictures are rounded: a square bevel around them looks wrong.
        button->setOptions(button->options() & ~TGlimButtonOptions(TGlimButtonOption::boShowBevel));
        button->setCursor(Qt::PointingHandCursor);
    }
    m_btnMenu->setCaption(QStringLiteral("Volver al menú"));
    m_btnEnviar->setCaption(QStringLiteral("Enviar solicitud"));

    m_lstchkPedido->setObjectName(QStringLiteral("lstchkPedido"));
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPixelSize(14);
    m_lstchkPedido->setFont(listFont);
    m_lstchkPedido->setLineHeight(HtmlCheckList::DefaultLineHeight);
    m_lstchkPedido->setColor(Qt::white);
    m_lstchkPedido->setTextColor(Qt::black);
    m_lstchkPedido->setSelectionStartColor(QColor(0x80, 0x80, 0xFF));
    m_lstchkPedido->setSelectionEndColor(QColor(0x80, 0x00, 0xFF));
    // The sample's layout, kept when the settings leave a place out: the
    // list never covers the buttons.
    m_btnMenu->setGeometry(72, 680, 200, 48);
    m_btnEnviar->setGeometry(752, 680, 200, 48);
    m_lstchkPedido->setGeometry(72, 150, 880, 500);

    connect(m_btnMenu, &TGlimButton::OnClick, this,
            [this] { ErrorBox::guard([this] { btnMenuClick(); }); });
    connect(m_btnEnviar, &TGlimButton::OnClick, this,
            [this] { ErrorBox::guard([this] { btnEnviarClick(); }); });
    connect(m_lstchkPedido, &HtmlCheckList::OnDblClick, this,
            [this] { ErrorBox::guard([this] { lstchkPedidoDblClick(); }); });

    FormCreate(kFondo);
}

void TformEnvio::PrepareScreen()
{
    Engine->LoadBackground(fondo(), kFondo);
    Engine->SkinButton(m_btnMenu, QStringLiteral("interfaz/Envio/boton_Menu"));
    Engine->SkinButton(m_btnEnviar, QStringLiteral("interfaz/Envio/boton_Enviar"));
    Engine->PlaceControl(m_lstchkPedido, kList);
    m_lstchkPedido->setColor(
        settingColour(kList, QStringLiteral("color"), QStringLiteral("$00FFFFFF")));
    m_lstchkPedido->setTextColor(
        settingColour(kList, QStringLiteral("colorTexto"), QStringLiteral("$00FFFFFF")));
    // The request keeps the band setting as the raw text read, while the list below gets it read
    // as a colour.
    CurrentRequest->banda =
        Engine->ReadSetting(kList, QStringLiteral("banda"), QStringLiteral("$FFFFFF"));
    m_lstchkPedido->setSelectionStartColor(
        settingColour(kList, QStringLiteral("banda"), QStringLiteral("$FFFFFF")));
    // The selection runs from the band colour to the list's own background colour.
    m_lstchkPedido->setSelectionEndColor(m_lstchkPedido->color());
    FillRequestList();
}

void TformEnvio::StartScreen() {}

void TformEnvio::FillRequestList()
{
    QList<ReferenceLine> references;
    CurrentRequest->ListReferences(references);
    m_lstchkPedido->clear();
    // Each line's object records whether that reference was chosen, 1 or 0, and the ticks are set
    // from it below.
    for (const ReferenceLine& reference : std::as_const(references))
        m_lstchkPedido->addLine(reference.text, reference.chosen ? 1 : 0);
    // Inserted after the references, so every reference moves down one place and the monograph
    // always sits at index 0.
    m_lstchkPedido->insertLine(0, kMonograph);
    m_lstchkPedido->setChecked(0, true);
    // Starts at 1 because the monograph at 0 is ticked above whatever its object holds. Two
    // references, the second one chosen, give ticks of true, false, true.
    for (int i = 1; i < m_lstchkPedido->count(); ++i)
        m_lstchkPedido->setChecked(i, m_lstchkPedido->object(i) != 0);
}

void TformEnvio::btnEnviarClick()
{
    // An unregistered physician is sent to registration, and nothing is stored.
    if (!PhysicianRegistered) {
        Engine->GoTo(QStringLiteral("REGISTRO"), 10);
        return;
    }
    QStringList orders;
    for (int i = 0; i < m_lstchkPedido->count(); ++i) {
        // The monograph line is sent like any other line when it is still ticked.
        if (m_lstchkPedido->checked(i))
            orders.append(OrderText(m_lstchkPedido->line(i)));
    }
    if (dmDatos && m_visit.storeRequest(*dmDatos, orders)) {
        dlgMensaje().showMessage(QStringLiteral("Petición almacenada correctamente"),
                                 QStringLiteral("Aceptar"));
    } else {
        dlgMensaje().showMessage(
            QStringLiteral("No se ha podido grabar la petición en el usuario seleccionado"),
            QStringLiteral("Cancelar"));
    }
    // Both outcomes end on the menu, after the message has been shown.
    CurrentMenu = QStringLiteral("MENU");
    Engine->GoTo(QStringLiteral("MENU"), 10);
}

void TformEnvio::btnMenuClick()
{
    RegistrationCancelled = false;
    CurrentMenu = QStringLiteral("menu");
    Engine->GoTo(QStringLiteral("Menu"), 10);
}

void TformEnvio::lstchkPedidoDblClick()
{
    const int index = m_lstchkPedido->itemIndex();
    // A double-click with no line selected does nothing.
    if (index < 0)
        return;
    // The file name is the line's index, so the monograph line opens 0.pdf and the third line
    // opens 2.pdf.
    Engine->OpenPresentationDocument(ProgramFolder + QStringLiteral("DAT\\INTERFAZ\\MENU\\PDF"),
                                     QString::number(index) + QStringLiteral(".pdf"));
}

QString TformEnvio::StripTags(const QString& text)
{
    // The scope operator reaches the global function of the same name; without it the name would
    // resolve to this static member and call itself.
    return ::StripTags(text);
}
