/*
 * Base of the screen forms: the constructor lays the background panel over the engine's area, and
 * FormCreate sets its colour and points the engine's transition callbacks at the subclass's
 * PrepareScreen and StartScreen.
 */
#include "screens/ScreenForm.h"

#include "controls/ColorValue.h"
#include "controls/EffectsPanel.h"
#include "controls/ErrorBox.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "engine/LumoraEngine.h"

#include <QPointer>

ScreenForm::ScreenForm(MessageDialog& dlgMensaje, QWidget* parent)
    : QWidget(parent)
    , m_dlgMensaje(dlgMensaje)
    , m_fondo(new EffectsPanel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_fondo->setColor(QColor(0x80, 0x00, 0x00));
    m_fondo->setPictureMode(PictureMode::CenterStretch);
    // Without an engine the panel keeps its default geometry.
    if (Engine)
        m_fondo->setGeometry(0, 0, Engine->AreaWidth, Engine->AreaHeight);
}

void ScreenForm::FormCreate(const QString& colorPath)
{
    ErrorBox::guard([&] {
        m_fondo->setColor(
            Engine->ReadColor(colorPath, QStringLiteral("color"), QStringLiteral("$FFFFFF")));
        // The callbacks hold a guarded pointer: a form freed before the transition runs makes them
        // do nothing. Each FormCreate replaces the engine's callbacks, so the form created last
        // receives them.
        const QPointer<ScreenForm> self(this);
        Engine->OnBeforeTransition = [self] {
            if (self)
                ErrorBox::guard([&] { self->PrepareScreen(); });
        };
        Engine->OnAfterTransition = [self] {
            if (self)
                ErrorBox::guard([&] { self->StartScreen(); });
        };
    });
}
