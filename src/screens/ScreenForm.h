#pragma once

#include <QWidget>

class EffectsPanel;
class MessageDialog;

// What every screen form shares: a background panel over the whole screen
// area and the two one-shot callbacks it registers with the engine when it
// is created, run around the transition that brings it in, and the main
// window's message dialog, given when the screen is made.
class ScreenForm : public QWidget
{
    Q_OBJECT

public:
    EffectsPanel* fondo() const { return m_fondo; }
    MessageDialog& dlgMensaje() const { return m_dlgMensaje; }

protected:
    ScreenForm(MessageDialog& dlgMensaje, QWidget* parent);

    // Sets the panel's colour from the "color" of a settings element and
    // registers PrepareScreen and StartScreen. A colour that is not a number
    // shows the conversion error and the default white is used.
    void FormCreate(const QString& colorPath);
    virtual void PrepareScreen() = 0;
    virtual void StartScreen() = 0;

private:
    MessageDialog& m_dlgMensaje;
    EffectsPanel* m_fondo;
};
