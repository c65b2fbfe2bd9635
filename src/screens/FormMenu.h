#pragma once

#include "screens/ScreenForm.h"
#include "visit/MovieCommands.h"

class MoviePlayer;
class Visit;

// The menu screen: the movie of the current menu section over the whole
// screen. Everything else is done by the commands the movie sends. The same
// screen serves the main menu and every section, chosen by CurrentMenu.
class TformMenu final : public ScreenForm
{
    Q_OBJECT

public:
    TformMenu(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent = nullptr);

    MoviePlayer* flashMenu() const { return m_flashMenu; }

    // A command of the movie: the engine's link commands first, then the
    // menu's own (MovieCommands).
    void _flashMenuFSCommand(const QString& command, const QString& args);

protected:
    void PrepareScreen() override;
    void StartScreen() override;

private:
    void cancelRegistration(const QString& args);
    void goTo(const QString& args);
    void enterSection(const QString& section);
    void backToMenu();
    void openSectionDocument(const QString& name);
    void openControls();

    Visit& m_visit;
    MoviePlayer* m_flashMenu;
    MovieCommands m_commands;
    // Sections refused already: each is logged once.
    QSet<QString> m_refusedSections;
};
