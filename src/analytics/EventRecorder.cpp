/*
 * Turns the Visit's signals into AnalyticsEvent values handed to the sink. At most one screen view
 * and one movie view are open at once; each is closed, and written if it counts, when another view
 * of its kind starts or when a visit starts or ends. Events reach the sink only while a visit id
 * is set: visitStarted sets it, and visitEnded clears it after the "fin" event. command() and the
 * event filter mark open views as engaged.
 */
#include "analytics/EventRecorder.h"

#include "visit/Visit.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QUuid>

#include <memory>

EventRecorder::EventRecorder(QString stand, qint64 idleMs, Sink sink, QObject* parent)
    : QObject(parent)
    , m_stand(std::move(stand))
    , m_idleMs(idleMs)
    , m_sink(std::move(sink))
{
    // The lambda shares ownership of the timer, so it lives as long as the clock does; setClock
    // can replace it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] {
        return timer->elapsed();
    };
}

void EventRecorder::listen(Visit& visit)
{
    connect(&visit, &Visit::visitStarted, this, &EventRecorder::visitStarted);
    connect(&visit, &Visit::screenShown, this, &EventRecorder::screenShown);
    connect(&visit, &Visit::movieShown, this, &EventRecorder::movieShown);
    connect(
        &visit, &Visit::movieCommand, this,
        [this](const QString& name, bool, const QString& argument) { command(name, argument); });
    connect(&visit, &Visit::requestStored, this, &EventRecorder::requestStored);
    connect(&visit, &Visit::visitEnded, this, &EventRecorder::visitEnded);
}

QString EventRecorder::endReason(VisitEnd reason)
{
    switch (reason) {
    case VisitEnd::Sent:
        return QStringLiteral("pedido");
    case VisitEnd::LeftAlone:
        return QStringLiteral("abandono");
    case VisitEnd::Exit:
        return QStringLiteral("salida");
    }
    // Reached only for a value outside the three named cases.
    return QStringLiteral("otro");
}

AnalyticsEvent EventRecorder::event(const QString& kind, const QString& name) const
{
    AnalyticsEvent e;
    // Every event gets a fresh UUID, so storing the same event twice keeps one row.
    e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.visitId = m_visitId;
    e.stand = m_stand;
    e.when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.kind = kind;
    e.name = name;
    return e;
}

void EventRecorder::close(View& view, const QString& kind)
{
    // start -1 means no view is open, so closing twice writes at most once.
    if (view.start < 0)
        return;
    const qint64 elapsed = m_clock() - view.start;
    // With kFloorMs 2000, 1500 ms untouched is dropped but 1500 ms touched counts; the duration is
    // capped at the idle time, so 600000 ms open with an idle time of 120000 records 120000.
    const bool counts = elapsed >= kFloorMs || view.engaged;
    if (counts && !m_visitId.isEmpty()) {
        AnalyticsEvent e = event(kind, view.name);
        e.file = view.file;
        e.durationMs = std::min(elapsed, m_idleMs);
        m_sink(std::move(e));
    }
    // Reset to start -1 whether or not an event was written.
    view = View();
}

void EventRecorder::visitStarted()
{
    // Views still open from before are closed first; with no visit id, close writes nothing for
    // them.
    close(m_screen, QStringLiteral("pantalla"));
    close(m_movie, QStringLiteral("pelicula"));
    m_visitId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sink(event(QStringLiteral("inicio"), {}));
}

void EventRecorder::screenShown(const QString& screen)
{
    // The movie is closed before the screen, so its event comes first.
    close(m_movie, QStringLiteral("pelicula"));
    close(m_screen, QStringLiteral("pantalla"));
    m_screen.name = m_naming ? m_naming(screen) : screen;
    m_screen.start = m_clock();
}

void EventRecorder::movieShown(const QString& file)
{
    close(m_movie, QStringLiteral("pelicula"));
    // The movie's event name is the screen's name as it stands when the movie starts.
    m_movie.name = m_screen.name;
    m_movie.file = file;
    m_movie.start = m_clock();
}

void EventRecorder::command(const QString& name, const QString& argument)
{
    // A command marks the views as touched even when no visit is running.
    touched();
    if (m_visitId.isEmpty())
        return;
    AnalyticsEvent e = event(QStringLiteral("orden"), name);
    // The argument is cut to kArgumentLimit (100) characters.
    e.detail = argument.left(kArgumentLimit);
    e.file = m_movie.file;
    m_sink(std::move(e));
}

void EventRecorder::requestStored(int orders)
{
    if (m_visitId.isEmpty())
        return;
    AnalyticsEvent e = event(QStringLiteral("pedido"), {});
    e.detail = QString::number(orders);
    m_sink(std::move(e));
}

void EventRecorder::visitEnded(VisitEnd reason)
{
    close(m_movie, QStringLiteral("pelicula"));
    close(m_screen, QStringLiteral("pantalla"));
    if (m_visitId.isEmpty())
        return;
    m_sink(event(QStringLiteral("fin"), endReason(reason)));
    m_visitId.clear();
}

void EventRecorder::touched()
{
    // Only views that are open (start 0 or more) become engaged.
    m_screen.engaged = m_screen.start >= 0;
    m_movie.engaged = m_movie.start >= 0;
}

bool EventRecorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
    case QEvent::TabletPress:
        // spontaneous() holds only for events from the window system, not ones the application
        // sends itself.
        if (event->spontaneous())
            touched();
        break;
    default:
        break;
    }
    // The event always continues to its target.
    return QObject::eventFilter(watched, event);
}
