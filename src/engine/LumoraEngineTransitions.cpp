/*
 * Builds screen backgrounds and transitions from the settings. LoadBackground puts a picture and a
 * picture mode on an EffectsPanel, with decoded pictures kept in a cache keyed by file name.
 * CreateTransition picks a Transition class from the "transicion" word and sets its timing from
 * the element's attributes. It also wires the transition's before and after callbacks to the
 * engine's one-shot hooks. Each transition built is recorded by kind in a QPointer slot, which
 * becomes null once it is destroyed, so LastTransition reaches it only while it lives.
 */
#include "engine/LumoraEngine.h"

#include "controls/EffectsPanel.h"
#include "core/GlimUtils.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "transitions/BlendTransition.h"
#include "transitions/BmpMaskTransition.h"
#include "transitions/CircleTransition.h"
#include "transitions/DiagonalTransition.h"
#include "transitions/FlickerFreeTransition.h"
#include "transitions/InterlacedTransition.h"
#include "transitions/RadialTransition.h"
#include "transitions/RollTransition.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

// Attribute names shared by several kinds, which read them with different defaults.
const QString kDuration = QStringLiteral("TransicionTiempo");
const QString kSmoothing = QStringLiteral("TransicionSuavidad");

} // namespace

QPixmap TLumoraEngine::backgroundPicture(const QString& fileName)
{
    // The main window and each screen name the same pictures: one decoded
    // copy serves them all. A picture no panel shows any more is let go.
    for (auto it = m_backgrounds.begin(); it != m_backgrounds.end();) {
        // An entry whose pixmap is no longer shared by any panel is only held by the cache, so it
        // is dropped. The file being asked for is kept even then.
        if (it.key() != fileName && it->isDetached())
            it = m_backgrounds.erase(it);
        else
            ++it;
    }
    auto found = m_backgrounds.constFind(fileName);
    if (found != m_backgrounds.cend())
        return *found;
    // A file that cannot be decoded gives a null pixmap. It is not cached, so the next request
    // tries again.
    const QPixmap picture = QPixmap::fromImage(QImage(fileName));
    if (!picture.isNull())
        m_backgrounds.insert(fileName, picture);
    return picture;
}

void TLumoraEngine::LoadBackground(EffectsPanel* options, const QString& path)
{
    const std::optional<XmlAttributes> params = FindParams(path);
    // A missing element or a missing panel leaves everything as it was.
    if (!params || !options)
        return;
    const QString bitmap = params->value(QStringLiteral("bitmap"));
    if (!bitmap.isEmpty()) {
        // SettingsFile returns empty for a file outside the presentation's folder, so no picture
        // is set.
        const QString file = SettingsFile(ElementFileFolder(path) + bitmap);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            const QPixmap picture = backgroundPicture(file);
            if (!picture.isNull())
                options->setPicture(picture);
            else
                qCWarning(lcEngine) << "background picture cannot be read:" << file;
        }
    }
    // Any mode other than the two words leaves the panel's mode as it was.
    const QString mode = UpperCaseAZ(params->value(QStringLiteral("tipo")));
    if (mode == QLatin1String("MOSAICO"))
        options->setPictureMode(PictureMode::Tile);
    else if (mode == QLatin1String("CENTRADO"))
        options->setPictureMode(PictureMode::Center);
}

std::unique_ptr<Transition> TLumoraEngine::CreateTransition(const QString& path)
{
    const std::optional<XmlAttributes> params = FindParams(path);
    const QString word =
        params ? UpperCaseAZ(params->value(QStringLiteral("transicion"))) : QString();
    auto number = [&](const QString& name, int defaultValue) {
        return ReadNumber(path, name, defaultValue);
    };
    auto shaped = [&](auto transition) {
        // Smoothing is capped at 5, so 8 gives 5. Every shaped kind defaults to 5 steps and 2000
        // ms.
        transition->setSmoothing(std::min(5, number(kSmoothing, 5)));
        transition->setDuration(number(kDuration, 2000));
        transition->setStyle(number(QStringLiteral("TransicionEstilo"), 0));
        transition->setSubStyle(number(QStringLiteral("TransicionSubEstilo"), 0));
        return transition;
    };

    std::unique_ptr<Transition> transition;
    TransitionKind kind = TransitionKind::FlickerFree;
    // An unknown word is logged here and then falls into the immediate branch below.
    if (!IsTransitionWord(word))
        qCWarning(lcEngine) << "unknown transition word" << word << "of" << path
                            << "- showing the screen without an effect";
    if (!IsTransitionWord(word) || word.isEmpty() || word == QLatin1String("NO")) {
        // The immediate transition records itself under FlickerFree and returns at once, skipping
        // the wiring below.
        return ImmediateTransition();
    } else if (word == QLatin1String("MASCARA")) {
        kind = TransitionKind::BitmapMask;
        auto mask = std::make_unique<BmpMaskTransition>();
        // The mask kind has its own defaults: smoothing 1 and 1000 ms.
        mask->setSmoothing(std::min(5, number(kSmoothing, 1)));
        mask->setDuration(number(kDuration, 1000));
        const QString file =
            ElementFileFolder(path) + UpperCaseAZ(params->value(QStringLiteral("MascaraBitmap")));
        if (const QString found = SettingsFile(file); !found.isEmpty() && QFileInfo(found).isFile())
            mask->loadMask(found);
        if (mask->isUsable()) {
            transition = std::move(mask);
        } else {
            // A mask that is missing or not of 8 bits per pixel cannot run.
            qCWarning(lcEngine) << "transition mask missing or not 8 bits per pixel:" << file
                                << "- blending instead";
            kind = TransitionKind::Blend;
            transition = std::make_unique<BlendTransition>();
            // The blend takes the mask's duration, 1000 ms when the settings give none.
            transition->setDuration(mask->duration());
        }
    } else if (word == QLatin1String("ALFA")) {
        kind = TransitionKind::Blend;
        transition = std::make_unique<BlendTransition>();
        // A blend reads only its duration, not smoothing or style.
        transition->setDuration(number(kDuration, 2000));
    } else if (word == QLatin1String("CIRCULO")) {
        kind = TransitionKind::Circle;
        transition = shaped(std::make_unique<CircleTransition>());
    } else if (word == QLatin1String("DIAGONAL")) {
        kind = TransitionKind::Diagonal;
        transition = shaped(std::make_unique<DiagonalTransition>());
    } else if (word == QLatin1String("RADIAL")) {
        kind = TransitionKind::Radial;
        transition = shaped(std::make_unique<RadialTransition>());
    } else if (word == QLatin1String("ENTRELAZADO")) {
        kind = TransitionKind::Interlaced;
        transition = shaped(std::make_unique<InterlacedTransition>());
    } else if (word == QLatin1String("ROLLO")) {
        kind = TransitionKind::Roll;
        // A roll reads only its duration, like a blend.
        transition = std::make_unique<RollTransition>();
        transition->setDuration(number(kDuration, 2000));
    }

    // Every transition built here can be cut short with Escape and runs the engine's one-shot
    // hooks.
    transition->setAbortOnEscape(true);
    transition->setOnBeforeTransition([this] { DoBeforeTransition(); });
    transition->setOnAfterTransition([this] { DoAfterTransition(); });
    // Replaces the record of the previous transition of the same kind.
    m_lastTransitions[static_cast<std::size_t>(kind)] = transition.get();
    return transition;
}

std::unique_ptr<Transition> TLumoraEngine::ImmediateTransition()
{
    auto transition = std::make_unique<FlickerFreeTransition>();
    // Zero duration shows the screen at once, yet its callbacks still run, so the screen's
    // preparation is not skipped.
    transition->setDuration(0);
    transition->setAbortOnEscape(true);
    transition->setOnBeforeTransition([this] { DoBeforeTransition(); });
    transition->setOnAfterTransition([this] { DoAfterTransition(); });
    m_lastTransitions[static_cast<std::size_t>(TransitionKind::FlickerFree)] = transition.get();
    return transition;
}

Transition* TLumoraEngine::LastTransition(TransitionKind kind) const
{
    // Null when no transition of that kind has been built or the last one has been destroyed.
    return m_lastTransitions[static_cast<std::size_t>(kind)];
}
