/*
 * Visit keeps one flag, m_running: begin sets it and emits visitStarted, end clears it and emits
 * visitEnded, so each of these is emitted once per visit on whatever path it starts or ends.
 * registerPhysician, addReferences and storeRequest call begin themselves, so a visit also starts
 * without a screen. The registration state lives in the ScreensState globals, and end clears them
 * through EndVisit.
 */
#include "visit/Visit.h"

#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "core/Logging.h"
#include "data/CorvanaOrder.h"
#include "data/DmDatos.h"
#include "forward/ServerPickStore.h"
#include "mail/DataSetDispatchSource.h"
#include "mail/RequestDispatcher.h"
#include "privacy/ConsentText.h"
#include "privacy/PrivacySettings.h"
#include "visit/EnvioOrders.h"
#include "visit/ScreensState.h"

namespace {

// A promotional consent stands until withdrawn.
bool communicationsStand(const ConsentRecord& record)
{
    // A record with a valid withdrawal time no longer stands, even when it once granted
    // communications.
    return record.communications && !record.withdrawn.isValid();
}

} // namespace

Visit::Visit(IniFile conf, QString programFolder, QObject* parent)
    : QObject(parent)
    , m_conf(std::move(conf))
    , m_programFolder(std::move(programFolder))
{}

void Visit::begin()
{
    // A second begin within a running visit does nothing, so visitStarted is not emitted twice.
    if (m_running)
        return;
    m_running = true;
    qCInfo(lcVisit) << "a visit starts";
    emit visitStarted();
}

void Visit::showScreen(const QString& screen, bool partOfVisit)
{
    if (partOfVisit)
        begin();
    emit screenShown(screen);
}

QString Visit::registerPhysician(TdmDatos& data, const Registration& registration)
{
    begin();
    CurrentPhysician = registration.physician;
    // The physician and his acceptance are stored together, or neither.
    data.DBconexion().write([&] {
        if (registration.serverPick)
            StoreServerPick(data, CurrentPhysician, *registration.serverPick);
        else
            data.SaveUser(registration.pickedUserId, CurrentPhysician);
        // The consent is recorded for data.CurrentUserId() as it stands after the store above,
        // inside the same write.
        if (registration.consent)
            recordConsent(data, data.CurrentUserId(), registration);
    });
    PhysicianRegistered = true;
    qCInfo(lcVisit) << "physician registered; picked" << registration.pickedUserId;
    // The flag is cleared here, so the next registration goes back to MENU unless the menu movie
    // sets it again.
    if (RegistrationCancelled) {
        // Registration was asked for on the way to sending.
        RegistrationCancelled = false;
        return QStringLiteral("ENVIO");
    }
    // CurrentMenu is kept: the menu shows the section being entered.
    return QStringLiteral("MENU");
}

void Visit::recordConsent(TdmDatos& data, int userId, const Registration& registration)
{
    const ConsentText& consent = *registration.consent;
    // A ticked box counts only when the text has communications wording; for a text without it,
    // false is recorded.
    const bool communications =
        !consent.communicationsWording().isEmpty() && registration.communications;
    // His acceptance of this text stands and he changed nothing: nothing new.
    const std::optional<ConsentRecord>& standing = registration.standingConsent;
    // If the same user's standing record granted communications and he ticks the box again,
    // nothing is added; if he unticks it, true differs from false and a new record is added. A
    // record that belongs to another user is never taken as standing.
    if (standing && standing->userId == userId && communicationsStand(*standing) == communications)
        return;
    // The privacy settings are read from m_conf on every call.
    const PrivacySettings privacy = PrivacySettings::read(m_conf);
    ConsentRecords(data.DBconexion()).add(userId, consent, privacy.kiosco, communications);
}

std::optional<PickedPhysician> Visit::takePicked(TdmDatos& data, int userId,
                                                 const ConsentText* consent) const
{
    const std::optional<TRegistroKMX> stored = data.ReadUser(userId);
    if (!stored)
        return std::nullopt; // deleted since it was listed
    // Without a consent text there is no standing consent and consentChanged stays false.
    PickedPhysician picked{*stored, std::nullopt, false};
    if (!consent)
        return picked;
    const std::optional<ConsentRecord> latest = ConsentRecords(data.DBconexion()).latest(userId);
    // A covering record becomes the standing one. With no record at all, consentChanged is false,
    // since this is his first acceptance. A record of another text sets it to true.
    if (ConsentRecords::covers(latest, *consent))
        picked.standingConsent = latest;
    else
        picked.consentChanged = latest.has_value();
    return picked;
}

void Visit::addReferences(TCorvanaOrder& request, const QString& numbers)
{
    // The movie's word for nothing chosen; any other case is a text.
    if (numbers == QLatin1String("undefined"))
        return;
    begin();
    request.AddReferences(numbers);
}

bool Visit::storeRequest(TdmDatos& data, const QStringList& orders)
{
    begin();
    // When the physician is not found nothing is emitted and the visit keeps running.
    if (!StoreOrders(data, CurrentPhysician.email, orders))
        return false;
    // requestStored comes before visitEnded, so listeners hear the count while the visit still
    // runs.
    emit requestStored(static_cast<int>(orders.size()));
    end(VisitEnd::Sent);
    return true;
}

void Visit::end(VisitEnd reason)
{
    // The next physician registers afresh and chooses his own references.
    EndVisit();
    // EndVisit above has already run, so the shared state is cleared even when no visit was
    // running; only the signal depends on m_running.
    if (!m_running)
        return;
    m_running = false;
    qCInfo(lcVisit) << "the visit ends:" << static_cast<int>(reason);
    emit visitEnded(reason);
}

void Visit::leftAlone()
{
    end(VisitEnd::LeftAlone);
    // Set after end, so the next person starts from the main menu. nobodyAtStand is emitted even
    // when no visit was running.
    CurrentMenu = QStringLiteral("MENU");
    emit nobodyAtStand();
}

QString Visit::dispatch(TdmDatos& data, const std::function<void(int, int)>& progress,
                        int responseTimeoutMs)
{
    // The source and the dispatcher are locals that live only through run, and the progress
    // connection goes with the dispatcher.
    DataSetDispatchSource source(data.DBconexion(), *data.dbUsuarios(), *data.dbPedidos());
    RequestDispatcher dispatcher(source, m_conf.fileName(), m_programFolder);
    dispatcher.setResponseTimeout(responseTimeoutMs);
    if (progress)
        connect(&dispatcher, &RequestDispatcher::progress, this, progress);
    dispatcher.run();
    CurrentMenu = QStringLiteral("MENU");
    // What could not go stays pending; the operator is told what and why.
    return dispatcher.summary();
}

void Visit::commandReceived(const QString& command, bool handled, const QString& argument)
{
    emit movieCommand(command, handled, argument);
}

void Visit::showMovie(const QString& file)
{
    emit movieShown(file);
}
