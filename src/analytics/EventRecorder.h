#pragma once

#include "analytics/AnalyticsEvent.h"

#include <QObject>
#include <QString>

#include <functional>

class Visit;
enum class VisitEnd;

// Turns the visit's moments into analytics events and hands each to a sink
// (the writer's queue). A view (a screen, a movie) is timed on a monotonic
// clock: under 2 s with no command and no touch it does not count, and it
// never counts longer than the idle time, after which the stand was left
// alone. Nothing about the physician reaches an event.
class EventRecorder final : public QObject
{
    Q_OBJECT

public:
    using Sink = std::function<void(AnalyticsEvent)>;
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kFloorMs = 2000;
    static constexpr int kArgumentLimit = 100;

    EventRecorder(QString stand, qint64 idleMs, Sink sink, QObject* parent = nullptr);

    // Tests give their own clock; the default is QElapsedTimer's.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // How a screen is named in its events (the menu screen shows the main
    // menu or a section): the screen's own name unless set.
    void setScreenNaming(std::function<QString(const QString&)> naming)
    {
        m_naming = std::move(naming);
    }
    // Listens to the visit's moments.
    void listen(Visit& visit);

    QString visitId() const { return m_visitId; }

    void visitStarted();
    void screenShown(const QString& screen);
    void movieShown(const QString& file);
    void command(const QString& name, const QString& argument);
    void requestStored(int orders);
    void visitEnded(VisitEnd reason);
    // A touch during the current views: they count even when short.
    void touched();
    // As the application's event filter: a press, a touch or a key of the
    // person (not the toolkit's own events) is a touch.
    bool eventFilter(QObject* watched, QEvent* event) override;

    static QString endReason(VisitEnd reason);

private:
    struct View
    {
        QString name;
        QString file;
        qint64 start = -1;
        bool engaged = false;
    };
    AnalyticsEvent event(const QString& kind, const QString& name) const;
    void close(View& view, const QString& kind);

    QString m_stand;
    qint64 m_idleMs;
    Sink m_sink;
    Clock m_clock;
    std::function<QString(const QString&)> m_naming;
    QString m_visitId;
    View m_screen;
    View m_movie;
};
