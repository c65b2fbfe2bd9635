#pragma once

#include "core/IniFile.h"
#include "data/RegistroKMX.h"
#include "forward/ServerPhysician.h"
#include "privacy/ConsentRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ConsentText;
class Forwarder;
class TCorvanaOrder;
class TdmDatos;

// Why a visit ended.
enum class VisitEnd
{
    Sent,      // his request was stored
    LeftAlone, // nobody answered "¿Sigue ahí?"
    Exit,      // the exit question was answered "Sí"
};

// What the registration screen hands over to store a physician.
struct Registration
{
    TRegistroKMX physician;
    // His key when picked from the list (> 0), -1 after a cancelled pick, 0
    // when none was picked.
    int pickedUserId = 0;
    // A physician picked from the server, stored here when he registers.
    std::optional<ServerPick> serverPick;
    // The text he accepted, when the presentation asks for one; null otherwise.
    const ConsentText* consent = nullptr;
    bool communications = false;
    // His earlier acceptance of this very text, when he was picked.
    std::optional<ConsentRecord> standingConsent;
};

// A physician the operator took from the list.
struct PickedPhysician
{
    TRegistroKMX physician;
    // His acceptance of the text shown now, when he gave it before.
    std::optional<ConsentRecord> standingConsent;
    // He accepted another text before: he is told to read this one.
    bool consentChanged = false;
};

// The visit's use cases, without a widget: the screens call them, and each
// moment of a visit is told once, by a signal, to whoever listens (the
// screens' own state stays in the text's globals, ScreensState.h).
class Visit final : public QObject
{
    Q_OBJECT

public:
    // conf: CONF.INI as read at start; programFolder: where the documents
    // the dispatcher attaches lie.
    Visit(IniFile conf, QString programFolder, QObject* parent = nullptr);

    const IniFile& conf() const { return m_conf; }
    // A forwarding kiosk's forwarder (the server mails its requests), or null.
    Forwarder* forwarder() const { return m_forwarder; }
    void setForwarder(Forwarder* forwarder) { m_forwarder = forwarder; }
    bool isRunning() const { return m_running; }

    // A screen came in. A visit starts with the first screen after the intro.
    void showScreen(const QString& screen, bool partOfVisit);

    // Stores the physician with his acceptance, together or neither, and
    // makes him the visit's physician. Gives the screen that follows. Throws
    // CorvanaError, storing nothing.
    QString registerPhysician(TdmDatos& data, const Registration& registration);
    // The stored physician with this key, and whether his earlier acceptance
    // covers the text shown now (consent null: none is asked for).
    std::optional<PickedPhysician> takePicked(TdmDatos& data, int userId,
                                              const ConsentText* consent) const;
    // "ONPEDIRMASINFO": reference numbers chosen in the movie.
    void addReferences(TCorvanaOrder& request, const QString& numbers);
    // Stores one order per text for the registered physician, found by his
    // e-mail. False, storing nothing, when he is not found; a stored request
    // ends the visit. Throws CorvanaError.
    bool storeRequest(TdmDatos& data, const QStringList& orders);
    // Forgets the physician, his registration and his references.
    void end(VisitEnd reason);
    // Nobody answered: the visit ends and the stand is left alone.
    void leftAlone();
    // The operator mails every pending order; gives what he is told.
    // progress(current, total) before each physician. Throws CorvanaError.
    QString dispatch(TdmDatos& data, const std::function<void(int, int)>& progress,
                     int responseTimeoutMs);
    // A movie's command reached its screen, with its argument as sent.
    void commandReceived(const QString& command, bool handled, const QString& argument = {});
    // A screen began to play this movie file (for the visit's analytics).
    void showMovie(const QString& file);

signals:
    void visitStarted();
    void screenShown(const QString& screen);
    void requestStored(int orders);
    void visitEnded(VisitEnd reason);
    void nobodyAtStand();
    void movieCommand(const QString& command, bool handled, const QString& argument);
    void movieShown(const QString& file);

private:
    void begin();
    void recordConsent(TdmDatos& data, int userId, const Registration& registration);

    IniFile m_conf;
    QString m_programFolder;
    Forwarder* m_forwarder = nullptr;
    bool m_running = false;
};
