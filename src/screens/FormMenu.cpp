#include "screens/FormMenu.h"

#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/CorvanaOrder.h"
#include "engine/LumoraEngine.h"
#include "forward/Forwarder.h"
#include "movie/MoviePlayer.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/OperatorAccess.h"
#include "system/GlimUtilsSystem.h"
#include "visit/MenuFolders.h"
#include "visit/ScreensState.h"

#include <QCoreApplication>
#include <QPointer>

TformMenu::TformMenu(MessageDialog& dlgMensaje, QWidget* parent)
    : ScreenForm(dlgMensaje, parent)
    , m_flashMenu(new MoviePlayer(fondo(), ProgramFolder))
{
    setFont(QFont(QStringLiteral("Arial"), 8));
    m_flashMenu->setContextMenuEnabled(false);
    // Without a place in the settings the movie fills the screen area.
    m_flashMenu->setGeometry(fondo()->rect());
    connect(m_flashMenu, &MoviePlayer::fsCommand, this, &TformMenu::_flashMenuFSCommand);
    FormCreate(QStringLiteral("interfaz/menu/fondo"));
}

void TformMenu::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/menu/fondo"));
    Engine->PlaceControl(m_flashMenu, QStringLiteral("interfaz/menu/flash_Menu"));
    CurrentMenuFolder = MenuFolder(ProgramFolder, CurrentMenu);
    const QString movie = Engine->ReadSetting(QStringLiteral("interfaz/Menu/Flash_") + CurrentMenu,
                                              QStringLiteral("archivo"), QString());
    m_flashMenu->setMovie(CurrentMenuFolder + movie);
    QCoreApplication::processEvents();
}

void TformMenu::StartScreen() {}

void TformMenu::_flashMenuFSCommand(const QString& command, const QString& args)
{
    ErrorBox::guard([&] {
        qCDebug(lcScreens) << "menu command" << command << args;
        Engine->RunCommand(command, args);
        const QString upper = UpperCaseAZ(command);
        if (upper == QLatin1String("CANCELARREGISTRO")) {
            RegistrationCancelled = UpperCaseAZ(args) == QLatin1String("TRUE");
            PhysicianRegistered = false;
        } else if (upper == QLatin1String("ONCONTROLES")) {
            openControls();
        } else if (upper == QLatin1String("IRA")) {
            if (UpperCaseAZ(args) == QLatin1String("MENU"))
                backToMenu();
            else
                enterSection(args);
        } else if (upper == QLatin1String("ABRIRFICHERO")) {
            openSectionDocument(args);
        } else if (upper == QLatin1String("ONQUIT")) {
            Engine->GoTo(QStringLiteral("SALIR"), 100);
        } else if (upper == QLatin1String("ONPEDIRMASINFO")) {
            if (args != QLatin1String("undefined"))
                CurrentRequest->AddReferences(args);
        } else if (upper == QLatin1String("ONENVIARREFERENCIAS")) {
            Engine->GoTo(QStringLiteral("Envio"), 10);
        }
    });
}

void TformMenu::backToMenu()
{
    // References chosen: the physician is offered the sending screen first.
    if (!CurrentRequest->pedido().isEmpty()) {
        Engine->GoTo(QStringLiteral("Envio"), 10);
        return;
    }
    RegistrationCancelled = false;
    CurrentMenu = QStringLiteral("MENU");
    Engine->GoTo(QStringLiteral("Menu"), 10);
}

void TformMenu::enterSection(const QString& section)
{
    const QString folder = SectionFolder(ProgramFolder, section);
    if (folder.isEmpty()) {
        qCWarning(lcScreens) << "refused IRA: section" << section << "is not a menu folder";
        return;
    }
    CurrentMenu = QStringLiteral("OPCION") + section;
    CurrentMenuFolder = folder;
    CurrentRequest->LoadCatalogue(CurrentMenuFolder + QStringLiteral("XML\\REFERENCIAS.XML"));
    Engine->GoTo(RegistrationCancelled ? QStringLiteral("Menu") : QStringLiteral("Registro"), 10);
}

void TformMenu::openSectionDocument(const QString& name)
{
    const QString folder = CurrentMenuFolder + QStringLiteral("PDF");
    // The section comes from the movie: its documents must still be the program's.
    if (!LiesInside(ProgramFolder, folder)) {
        qCWarning(lcScreens) << "refused to open documents of" << folder;
        return;
    }
    Engine->OpenPresentationDocument(folder, name);
}

void TformMenu::openControls()
{
    if (AskOperatorCode(this) == OperatorAccess::Refused)
        return;
    // A screen change already scheduled may free this screen, and the dialog
    // with it, while the dialog runs.
    // The main window owns the forwarder of a forwarding kiosk.
    const QPointer<TdlgGestorPedidos> dialog =
        new TdlgGestorPedidos(dlgMensaje(), this, window()->findChild<Forwarder*>());
    dialog->exec();
    delete dialog.data();
}
