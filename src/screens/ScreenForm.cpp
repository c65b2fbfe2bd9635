#include "screens/ScreenForm.h"

#include "engine/LumoraEngine.h"
#include "platform/CorvanaError.h"
#include "platform/EffectsPanel.h"
#include "platform/ErrorBox.h"
#include "shell/ColorValue.h"
#include "shell/GlimUtils.h"
#include "shell/Globals.h"

#include <QPointer>

ScreenForm::ScreenForm(QWidget* parent)
    : QWidget(parent)
    , m_fondo(new EffectsPanel(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_fondo->setColor(QColor(0x80, 0x00, 0x00));
    m_fondo->setPictureMode(PictureMode::CenterStretch);
    if (Engine)
        m_fondo->setGeometry(0, 0, Engine->AreaWidth, Engine->AreaHeight);
}

void ScreenForm::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const CorvanaError& error) {
        ErrorBox::show(error.message());
    }
}

void ScreenForm::FormCreate(const QString& colorPath)
{
    guarded([&] {
        const QString color =
            Engine->ReadSetting(colorPath, QStringLiteral("color"), QStringLiteral("$FFFFFF"));
        m_fondo->setColor(ToQColor(RGBToColor(StrToInt(color))));
        const QPointer<ScreenForm> self(this);
        Engine->OnBeforeTransition = [self] {
            if (self)
                guarded([&] { self->PrepareScreen(); });
        };
        Engine->OnAfterTransition = [self] {
            if (self)
                guarded([&] { self->StartScreen(); });
        };
    });
}
