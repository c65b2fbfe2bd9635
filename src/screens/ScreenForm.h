#pragma once

#include <QWidget>

#include <functional>

class EffectsPanel;

// What every screen form shares: a background panel over the whole screen
// area and the two one-shot callbacks it registers with the engine when it
// is created, run around the transition that brings it in.
class ScreenForm : public QWidget
{
    Q_OBJECT

public:
    EffectsPanel* fondo() const { return m_fondo; }

protected:
    explicit ScreenForm(QWidget* parent);

    // Sets the panel's colour from the "color" of a settings element and
    // registers PrepareScreen and StartScreen. A colour that is not a number
    // shows the conversion error; the screen is then shown unprepared.
    void FormCreate(const QString& colorPath);
    virtual void PrepareScreen() = 0;
    virtual void StartScreen() = 0;

    // Runs an event handler as the application runs every event: a failure
    // goes to the standard error box and the handler stops there.
    static void guarded(const std::function<void()>& handler);

private:
    EffectsPanel* m_fondo;
};
