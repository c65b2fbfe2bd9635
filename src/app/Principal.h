#pragma once

#include <QWidget>

#include <memory>

class EffectsPanel;
class FormContainer;
class FormTransitions;
class Forwarder;
class KeyboardDock;
class IdleNotice;
class IdleWatch;
class IdleRenewal;
class MessageDialog;
class Visit;
struct IdleTimes;
class EventWriter;

// The main window: it covers the whole screen and hosts every screen of the
// presentation, one at a time, in its form container.
class T_principal final : public QWidget
{
    Q_OBJECT

public:
    // The program's exit status when the exit question ended it; any other
    // end (a failed start, a crash) has another, so a kiosk session can tell.
    static constexpr int kExitAnswered = 0;

    // The program folder is the program file's unless one is given.
    explicit T_principal(const QString& programFolder = {}, QWidget* parent = nullptr);
    ~T_principal() override;

    // False when start-up ended the program (a failed check or no settings).
    bool started() const { return m_started; }

    void ShowScreen(const QString& screenName);
    void StartAfterTransition();

    FormContainer* contenedor() const { return _contenedor; }
    MessageDialog* dlgMensaje() const { return m_dlgMensaje; }
    FormTransitions* transicionesform() const { return m_transicionesform; }
    KeyboardDock* keyboardDock() const { return m_keyboardDock; }
    // The end of a visit left alone and its notice; none when start-up failed.
    IdleWatch* idleWatch() const { return m_idleWatch; }
    IdleNotice* idleNotice() const { return m_idleNotice; }
    // Forwarding the kiosk's database to the server of CONF.INI's [SERVIDOR],
    // once the database is open; none without that section.
    Forwarder* forwarder() const { return m_forwarder; }
    // The visit's use cases and moments; none when start-up failed early.
    Visit* visit() const { return m_visit; }

    // Under the kiosk session: once the heap has grown more than the bound,
    // the end of a visit left alone asks for a new start (renewalDue).
    void renewWhenIdle(qint64 boundBytes);
    // Under the kiosk session (--kiosk): movies and visitors open no outside
    // program, neither a mail program nor a document's application.
    void setKioskSession(bool on);

signals:
    void renewalDue();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QString& programFolder);
    bool loadSettings();
    void askToQuit();
    void openDatabase();
    void startForwarding();
    void startAnalytics();
    void watchForIdleVisits();
    IdleTimes readIdleTimes() const;
    bool mayEndVisit() const;
    void endVisitByItself();

    EffectsPanel* m_fondo;
    FormContainer* _contenedor;
    FormTransitions* m_transicionesform;
    MessageDialog* m_dlgMensaje;
    KeyboardDock* m_keyboardDock;
    IdleWatch* m_idleWatch = nullptr;
    IdleNotice* m_idleNotice = nullptr;
    Forwarder* m_forwarder = nullptr;
    Visit* m_visit = nullptr;
    EventWriter* m_events = nullptr;
    std::unique_ptr<IdleRenewal> m_renewal;
    bool m_started = false;
    bool m_askingToQuit = false;
    // A visit ended by itself: the first screen comes next, whatever the
    // handlers of that visit still ask for.
    bool m_endingVisit = false;
    bool m_shown = false;
    bool m_quitting = false;
};
