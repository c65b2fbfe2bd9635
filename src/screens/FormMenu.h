#pragma once

#include "screens/ScreenForm.h"

class MoviePlayer;

// The menu screen: the movie of the current menu section over the whole
// screen. Everything else is done by the commands the movie sends. The same
// screen serves the main menu and every section, chosen by CurrentMenu.
class TformMenu final : public ScreenForm
{
    Q_OBJECT

public:
    explicit TformMenu(MessageDialog& dlgMensaje, QWidget* parent = nullptr);

    MoviePlayer* flashMenu() const { return m_flashMenu; }

    // A command of the movie: the engine's link commands first, then the
    // menu's own, compared in capital letters.
    void _flashMenuFSCommand(const QString& command, const QString& args);

protected:
    void PrepareScreen() override;
    void StartScreen() override;

private:
    void enterSection(const QString& section);
    void backToMenu();
    void openSectionDocument(const QString& name);
    void openControls();

    MoviePlayer* m_flashMenu;
};
