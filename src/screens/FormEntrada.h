#pragma once

#include "screens/ScreenForm.h"
#include "visit/MovieCommands.h"

#include <QElapsedTimer>
#include <QTimer>

class EntradaVideoPanel;
class MediaPlayer;
class MoviePlayer;
class TGlimButton;
class Visit;

// The intro screen: plays the introduction the settings name, a video or a
// movie, over the screen's background, and moves on to the next screen when
// the video ends or the visitor skips it.
class TformEntrada final : public ScreenForm
{
    Q_OBJECT

public:
    TformEntrada(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent = nullptr);
    ~TformEntrada() override;

    TGlimButton* BTNsALTAR() const { return m_btnSaltar; }
    MediaPlayer* media() const { return m_media; }
    EntradaVideoPanel* pnlVideo() const { return m_pnlVideo; }
    // The movie player, made when the settings ask for a movie.
    MoviePlayer* flash() const { return m_flash; }
    const QTimer& tiempo() const { return m_tiempo; }

    void BTNsALTARClick();

    // After a visit that ended by itself the intro plays again and again
    // (a video from its start, a movie afresh when it would move on) until
    // the screen is touched; the first touch skips as the skip button does.
    bool attractLoop() const { return m_attractLoop; }
    void setAttractLoop(bool on) { m_attractLoop = on; }

protected:
    void PrepareScreen() override;
    void StartScreen() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void prepareMovie();
    void prepareVideo();
    bool hasMovie() const;
    void tiempoTimer();
    void flashClick();
    void flashFSCommand(const QString& command, const QString& args);
    void leave();
    void attachVideo();

    EntradaVideoPanel* m_pnlVideo;
    MediaPlayer* m_media;
    TGlimButton* m_btnSaltar;
    MoviePlayer* m_flash = nullptr;
    QTimer m_tiempo;
    QElapsedTimer m_playing; // since the video started, for its first picture
    bool m_attractLoop = false;
    // The intro's movie has only the engine's link commands.
    MovieCommands m_commands;
};
