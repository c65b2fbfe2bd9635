#pragma once

#include "core/XmlAttributes.h"
#include "core/XmlReader.h"
#include "engine/OrvelCliente.h"
#include "system/MailtoOpener.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class DisplaySettings;
enum class MovieCommand;
class EffectsPanel;
class FontRegistry;
class TGlimButton;
class TJukeBox;
class Transition;
class QColor;
class QImage;
class QWidget;

// The kinds of screen transition the settings can name.
enum class TransitionKind
{
    Blend,
    BitmapMask,
    Circle,
    Diagonal,
    Interlaced,
    Radial,
    Roll,
    FlickerFree
};

// The presentation engine: the settings document and its queries, the
// start-up checks, backgrounds and transitions, skinning, the timed screen
// flow and the background music. Its implementation is split by concern
// across LumoraEngine*.cpp.
class TLumoraEngine final : public QObject
{
    Q_OBJECT

public:
    explicit TLumoraEngine(QObject* owner = nullptr);
    ~TLumoraEngine() override;

    // Settings document (LumoraEngine.cpp). Writing loads the named document
    // when it exists and is not the one held; throws CorvanaError when it
    // cannot be parsed.
    const QString& xmlSettings() const { return m_xmlSettings; }
    void setXmlSettings(const QString& fileName);
    const QString& pathXML() const { return m_pathXML; }
    XmlReader& xmlReader() { return m_xml; }
    std::optional<XmlAttributes> FindParams(const QString& path) const;
    QString ReadSetting(const QString& path, const QString& name,
                        const QString& defaultValue) const;
    QString ElementFolder(const QString& path) const;
    QString ElementFileFolder(const QString& path) const;
    // A file the settings name (a folder of theirs and a name), found in any
    // letter case; empty, and logged, when it leads out of the presentation's
    // folder, by its name or through a link.
    QString SettingsFile(const QString& file) const;
    // A whole number or a colour of the settings. A value that is not a
    // number goes to the standard error box and the default is used, so that
    // a mistyped attribute never leaves a screen half made.
    int ReadNumber(const QString& path, const QString& name, int defaultValue) const;
    QColor ReadColor(const QString& path, const QString& name, const QString& defaultValue) const;
    QColor ReadColor(const QString& path, const QString& name, const QColor& defaultColor) const;

    // Start-up checks and client profile (LumoraEngineStartup.cpp).
    bool Initialize(QWidget* container);
    bool CheckRequirements();
    bool CheckFlashPlayer();
    bool InstallFonts();
    bool LoadClientProfile();
    void FatalError(const QString& text);
    void ShowError(const QString& text);
    bool AskOkCancel(const QString& text);
    const TOrvelCliente& cliente() const { return m_cliente; }
    // The checks read and change the display through this layer; the
    // engine uses the system's unless one is given.
    void setDisplaySettings(DisplaySettings* display) { m_display = display; }

    // Backgrounds and transitions (LumoraEngineTransitions.cpp). The caller
    // owns the transition; a word that names no kind is logged and shows the
    // screen as "NO" does, so that its preparation still runs.
    void LoadBackground(EffectsPanel* options, const QString& path);
    std::unique_ptr<Transition> CreateTransition(const QString& path);
    // A transition of no time that still runs the screen's events ("NO").
    std::unique_ptr<Transition> ImmediateTransition();
    // The transition of that kind built last, while it lives.
    Transition* LastTransition(TransitionKind kind) const;

    // Placing and skinning controls (LumoraEngineSkin.cpp).
    bool PlaceControl(QWidget* control, const QString& path);
    void SkinButton(TGlimButton* button, const QString& path);
    bool LoadPicture(QImage& picture, const QString& path, const QString& attribute);

    // Screen flow (LumoraEngineFlow.cpp).
    void GoTo(const QString& screenName, int delayMs);
    void GoTimerFired();
    QString NextScreenName() const;
    // The screen the settings show first (interfaz/inicializar/siguiente).
    QString FirstScreenName() const;
    // Starts the flow afresh: the history is forgotten and the first screen
    // is scheduled, as at start.
    void GoToFirstScreen(int delayMs);
    // The link commands ("PANTALLA", "VERARCHIVO", "MAILTO"); false, doing
    // nothing, for any other command, which is the screen's.
    bool RunCommand(const QString& command, const QString& argument);
    bool RunCommand(MovieCommand command, const QString& argument);
    // Under the kiosk session no outside program opens: no mail program, no
    // document's application (a PDF still shows inside the program).
    void setKioskSession(bool on);
    bool kioskSession() const { return m_kioskSession; }
    // "VERARCHIVO" and "ABRIRFICHERO": a document of the presentation, inside
    // the program's folder (DocumentOpener). False when refused.
    bool OpenPresentationDocument(const QString& folder, const QString& name,
                                  const QString& boundary = {});
    // "MAILTO": one address, at most once in ten seconds (MailtoOpener).
    bool OpenMailto(const QString& argument) { return m_mailto.open(argument); }
    void DoBeforeTransition();
    void DoAfterTransition();
    QTimer& GoTimer() { return m_goTimer; }
    const QString& CurrentScreen() const { return m_currentScreen; }
    // The screens "_ANTERIOR" goes back through, the latest last; a stand
    // changes screens all day, so only the latest are kept.
    const QStringList& ScreenHistory() const { return m_screenHistory; }
    static constexpr int kScreenHistoryLimit = 100;

    // Fields the main window and the screens set directly.
    std::function<void()> OnBeforeTransition;
    std::function<void()> OnAfterTransition;
    std::function<void(const QString&)> OnScreen;

    QString ClientShortName;
    QString ClientID;
    QString DefaultFontName;
    QString SettingsVersion;
    int AreaWidth = 0;
    int AreaHeight = 0;
    bool MusicOn = false;
    TJukeBox* Jukebox = nullptr;
    QWidget* Container = nullptr;

private:
    std::optional<int> readNumberOrReport(const QString& path, const QString& name) const;
    QStringList fontFiles() const;
    std::optional<int> requiredNumber(const XmlAttributes& params, const QString& path,
                                      const QString& name);
    DisplaySettings& display();
    // The decoded background of a file, shared by every panel that shows it.
    QPixmap backgroundPicture(const QString& fileName);

    XmlReader m_xml;
    QString m_xmlSettings;
    QString m_pathXML;
    TOrvelCliente m_cliente;
    QTimer m_goTimer;
    QStringList m_screenHistory;
    QString m_currentScreen;
    std::unique_ptr<FontRegistry> m_fonts;
    std::array<QPointer<Transition>, 8> m_lastTransitions;
    DisplaySettings* m_display = nullptr;
    QSize m_resolutionSet; // the size asked for when the user accepted a change
    std::unique_ptr<DisplaySettings> m_systemDisplay;
    QHash<QString, QPixmap> m_backgrounds;
    bool m_kioskSession = false;
    MailtoOpener m_mailto;
};
