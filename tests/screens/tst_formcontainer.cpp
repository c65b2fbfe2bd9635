// The form container's order of events, and a new screen whose movie must
// draw before it is captured. Movies need a display.
#include "movie/MoviePlayer.h"
#include "screens/FormContainer.h"
#include "transitions/Transition.h"
#include "support/TestPaths.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QString moviePage(const QString& name)
{
    return (testpaths::testDataDir() + QStringLiteral("/movie/root/")) + name;
}

// Keeps the pictures it was given, and notes the events in `log`.
class RecordingTransition final : public Transition
{
public:
    explicit RecordingTransition(QStringList& log)
        : m_log(log)
    {
        setOnBeforeTransition([this] { m_log << QStringLiteral("before"); });
        setOnAfterTransition([this] { m_log << QStringLiteral("after"); });
    }

    void composeFrame(const QImage& from, const QImage& to, double progress,
                      QImage& out) const override
    {
        if (lastTo.isNull())
            m_log << QStringLiteral("composed");
        lastFrom = from;
        lastTo = to;
        out = progress < 1.0 ? from : to;
    }

    mutable QImage lastFrom;
    mutable QImage lastTo;

private:
    QStringList& m_log;
};

QWidget* colouredForm(FormContainer& container, Qt::GlobalColor colour)
{
    QWidget* form = container.createForm<QWidget>();
    form->setAutoFillBackground(true);
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, colour);
    form->setPalette(palette);
    return form;
}

// A movie that is never visible never draws.
MoviePlayer* hiddenMovie(QWidget* form)
{
    auto* movie = new MoviePlayer(form, (testpaths::testDataDir() + QStringLiteral("/movie/root")));
    movie->setMovie(moviePage(QStringLiteral("stage.html")));
    movie->hide();
    return movie;
}

// A screen that stops its movie when it goes, as the screens do.
class MovieForm final : public QWidget
{
public:
    explicit MovieForm(QWidget* parent)
        : QWidget(parent)
        , m_movie(hiddenMovie(this))
    {}
    ~MovieForm() override { m_movie->stop(); }

private:
    MoviePlayer* m_movie;
};

} // namespace

class TestFormContainer final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepsInOrder();
    void capturesTheMovieOnceDrawn();
    void movieThatNeverDrawsWaitsOnlyTheLimit();
    void newScreenWhileWaiting();
    void closedWhileWaiting();

private:
    std::unique_ptr<FormContainer> m_container;
    QStringList m_log;
};

void TestFormContainer::init()
{
    m_log.clear();
    FormContainer::setMovieWaitLimit(10000);
    m_container = std::make_unique<FormContainer>();
    m_container->resize(320, 240);
    m_container->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_container.get()));
}

void TestFormContainer::cleanup()
{
    m_container.reset();
    FormContainer::setMovieWaitLimit(1000);
}

void TestFormContainer::stepsInOrder()
{
    QPointer<QWidget> old = colouredForm(*m_container, Qt::blue);
    m_container->showForm(old, nullptr);
    QVERIFY(old->isVisible());
    QWidget* next = colouredForm(*m_container, Qt::yellow);
    auto transition = std::make_unique<RecordingTransition>(m_log);
    auto* recording = transition.get();
    // The screen prepares itself in the before-transition event.
    transition->setOnBeforeTransition([&] {
        m_log << QStringLiteral("before");
        QPalette palette = next->palette();
        palette.setColor(QPalette::Window, Qt::green);
        next->setPalette(palette);
    });
    QSignalSpy shown(m_container.get(), &FormContainer::formShown);
    m_container->showForm(next, std::move(transition));
    // A screen without movies is captured at once.
    QCOMPARE(m_log, QStringList({"before", "composed"}));
    QCOMPARE(recording->lastFrom.pixelColor(10, 10), QColor(Qt::blue));
    QCOMPARE(recording->lastTo.pixelColor(10, 10), QColor(Qt::green));
    // The old screen is hidden under its picture, and freed once the new one is shown.
    QVERIFY(old && !old->isVisible());
    QVERIFY(shown.wait());
    QVERIFY(old.isNull());
    QCOMPARE(m_log, QStringList({"before", "composed", "after"}));
    QCOMPARE(m_container->currentForm(), next);
    QVERIFY(next->isVisible());
}

void TestFormContainer::capturesTheMovieOnceDrawn()
{
    m_container->showForm(colouredForm(*m_container, Qt::blue), nullptr);
    QWidget* next = colouredForm(*m_container, Qt::yellow);
    auto* movie = new MoviePlayer(next, (testpaths::testDataDir() + QStringLiteral("/movie/root")));
    movie->setGeometry(next->rect());
    auto transition = std::make_unique<RecordingTransition>(m_log);
    auto* recording = transition.get();
    // As a screen does: the movie is set while the screen prepares itself.
    transition->setOnBeforeTransition([&] {
        m_log << QStringLiteral("before");
        movie->setMovie(moviePage(QStringLiteral("stage.html")));
    });
    QSignalSpy shown(m_container.get(), &FormContainer::formShown);
    m_container->showForm(next, std::move(transition));
    QCOMPARE(m_log, QStringList({"before"}));
    QVERIFY(!movie->isReady());
    QVERIFY(shown.wait(20000));
    QVERIFY(movie->isReady());
    QCOMPARE(m_log, QStringList({"before", "composed", "after"}));
    // The movie's stage (red) fills the screen's middle in the final picture.
    QCOMPARE(recording->lastTo.pixelColor(160, 120), QColor(Qt::red));
    QCOMPARE(recording->lastFrom.pixelColor(160, 120), QColor(Qt::blue));
}

void TestFormContainer::movieThatNeverDrawsWaitsOnlyTheLimit()
{
    FormContainer::setMovieWaitLimit(200);
    QWidget* next = colouredForm(*m_container, Qt::yellow);
    const MoviePlayer* movie = hiddenMovie(next);
    QSignalSpy shown(m_container.get(), &FormContainer::formShown);
    m_container->showForm(next, std::make_unique<RecordingTransition>(m_log));
    QVERIFY(shown.wait());
    QCOMPARE(m_log, QStringList({"before", "composed", "after"}));
    QVERIFY(!movie->isReady());
}

void TestFormContainer::newScreenWhileWaiting()
{
    QWidget* first = colouredForm(*m_container, Qt::yellow);
    hiddenMovie(first);
    QSignalSpy shown(m_container.get(), &FormContainer::formShown);
    m_container->showForm(first, std::make_unique<RecordingTransition>(m_log));
    QCOMPARE(m_log, QStringList({"before"}));
    // The waiting screen is shown at once, with its after event, then replaced.
    QPointer<QWidget> waiting(first);
    QWidget* second = colouredForm(*m_container, Qt::green);
    m_container->showForm(second, std::make_unique<RecordingTransition>(m_log));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).value<QWidget*>(), first);
    QVERIFY(shown.wait());
    QCOMPARE(m_log, QStringList({"before", "composed", "after", "before", "composed", "after"}));
    QCOMPARE(m_container->currentForm(), second);
    QTRY_VERIFY(waiting.isNull());
}

void TestFormContainer::closedWhileWaiting()
{
    // The program ends while a new screen waits for its movie.
    m_container->showForm(m_container->createForm<MovieForm>(),
                          std::make_unique<RecordingTransition>(m_log));
    QCOMPARE(m_log, QStringList({"before"}));
    m_container.reset();
    QCOMPARE(m_log, QStringList({"before"}));
}

QTEST_MAIN(TestFormContainer)
#include "tst_formcontainer.moc"
