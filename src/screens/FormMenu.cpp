/*
 * Runs the main menu as a movie whose commands are dispatched by a MovieCommands table filled in
 * the constructor. Each handler acts on the shared visit and request state and on the current menu
 * globals, then moves to another screen through the engine. PrepareScreen chooses the movie from
 * CurrentMenu, so any change made to CurrentMenu before a GoTo decides which menu the next visit
 * to this screen plays. Sections and documents named by the movie are checked against the
 * program's folders before they are used.
 */
#include "screens/FormMenu.h"

#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "data/CorvanaOrder.h"
#include "engine/LumoraEngine.h"
#include "movie/MoviePlayer.h"
#include "screens/DlgGestorPedidos.h"
#include "screens/OperatorAccess.h"
#include "system/GlimUtilsSystem.h"
#include "visit/MenuFolders.h"
#include "visit/ScreensState.h"
#include "visit/Visit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

TformMenu::TformMenu(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent)
    : ScreenForm(dlgMensaje, parent)
    , m_visit(visit)
    , m_flashMenu(new MoviePlayer(fondo(), ProgramFolder))
    , m_commands([](MovieCommand command,
                    const QString& args) { return Engine->RunCommand(command, args); },
                 &visit)
{
    setFont(QFont(QStringLiteral("Arial"), 8));
    m_flashMenu->setContextMenuEnabled(false);
    // Without a place in the settings the movie fills the screen area.
    m_flashMenu->setGeometry(fondo()->rect());
    connect(m_flashMenu, &MoviePlayer::fsCommand, this, &TformMenu::_flashMenuFSCommand);

    using enum MovieCommand;
    // Each handler is keyed by a command; run calls the one that matches the command the movie
    // sent, with its argument text.
    m_commands.on(CancelarRegistro, [this](const QString& args) { cancelRegistration(args); });
    m_commands.on(OnControles, [this](const QString&) { openControls(); });
    m_commands.on(Ira, [this](const QString& args) { goTo(args); });
    m_commands.on(AbrirFichero, [this](const QString& args) { openSectionDocument(args); });
    m_commands.on(OnQuit, [](const QString&) { Engine->GoTo(QStringLiteral("SALIR"), 100); });
    m_commands.on(OnPedirMasInfo,
                  [this](const QString& args) { m_visit.addReferences(*CurrentRequest, args); });
    m_commands.on(OnEnviarReferencias,
                  [](const QString&) { Engine->GoTo(QStringLiteral("Envio"), 10); });
    FormCreate(QStringLiteral("interfaz/menu/fondo"));
}

void TformMenu::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/menu/fondo"));
    Engine->PlaceControl(m_flashMenu, QStringLiteral("interfaz/menu/flash_Menu"));
    // The folder is recomputed on every visit, so a section chosen earlier is no longer the
    // current folder once this menu shows again.
    CurrentMenuFolder = MenuFolder(ProgramFolder, CurrentMenu);
    const QString movie = Engine->ReadSetting(QStringLiteral("interfaz/Menu/Flash_") + CurrentMenu,
                                              QStringLiteral("archivo"), QString());
    m_flashMenu->setMovie(CurrentMenuFolder + movie);
    QCoreApplication::processEvents();
}

void TformMenu::StartScreen() {}

void TformMenu::_flashMenuFSCommand(const QString& command, const QString& args)
{
    // Any error a command raises is caught by ErrorBox::guard instead of leaving the movie's
    // signal handler.
    ErrorBox::guard([&] {
        qCDebug(lcScreens) << "menu command" << command << args;
        m_commands.run(command, args);
    });
}

void TformMenu::cancelRegistration(const QString& args)
{
    // Only the argument TRUE, in any letter case, marks registration as cancelled; any other text
    // clears the flag. Either way the physician is no longer registered.
    RegistrationCancelled = UpperCaseAZ(args) == QLatin1String("TRUE");
    PhysicianRegistered = false;
}

void TformMenu::goTo(const QString& args)
{
    // Compared after upper-casing, so menu and MENU both go back to the menu; any other text is
    // taken as a section name.
    if (UpperCaseAZ(args) == QLatin1String("MENU"))
        backToMenu();
    else
        enterSection(args);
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
    // A section that is not there is the movie's fault, not the visitor's:
    // no box, and one line a section however often it is asked for.
    if (folder.isEmpty() || !QFileInfo(PathResolver::resolve(folder)).isDir()) {
        // The set is capped at MovieCommands::kLoggedNames, so a movie asking for endless distinct
        // names cannot grow it without bound; past the cap, refusals are silent.
        if (!m_refusedSections.contains(section) &&
            m_refusedSections.size() < MovieCommands::kLoggedNames) {
            m_refusedSections.insert(section);
            // Only the first 40 characters of the name are logged.
            qCWarning(lcScreens) << "refused IRA: section" << section.left(40)
                                 << "is not a menu folder";
        }
        return;
    }
    CurrentMenu = QStringLiteral("OPCION") + section;
    CurrentMenuFolder = folder;
    // The section's catalogue is loaded before the screen changes, so the screens that follow see
    // its references.
    CurrentRequest->LoadCatalogue(CurrentMenuFolder + QStringLiteral("XML\\REFERENCIAS.XML"));
    // A physician who cancelled registration goes straight to the menu instead of being asked to
    // register.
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
    const QPointer<TdlgGestorPedidos> dialog = new TdlgGestorPedidos(dlgMensaje(), m_visit, this);
    dialog->exec();
    delete dialog.data();
}
