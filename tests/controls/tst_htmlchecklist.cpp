/*
 * Exercises HtmlCheckList through its public calls and by reading pixels from a grab of the
 * widget. Before each slot, init builds a fresh 400 by 300 list with a 16 pixel font, and cleanup
 * deletes it afterwards. Model tests check line text, attached object values, ticks and the
 * selected index. Rendering tests count dark pixels, or sample colours at points taken from
 * lineRect and checkRect. Input tests send mouse clicks, a hand-built double click, the space key
 * and a touch drag to the viewport, and watch OnClickCheck and OnDblClick with QSignalSpy.
 */
#include "controls/HtmlCheckList.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// How many pixels of a region are much darker than the white ground.
int inkIn(const QImage& image, const QRect& area)
{
    // Counts inclusively from top to bottom and left to right, because QRect's bottom() and
    // right() are the last pixel inside the rect, not one past it. A gray level under 128 counts
    // as ink.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
        }
    }
    return ink;
}

// The rows of a region that hold ink.
int inkRows(const QImage& image, const QRect& area)
{
    // Stops scanning a row at its first dark pixel, so each row adds at most one. The result is
    // the height of the text in pixel rows, not its weight.
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// True when every colour channel is within the tolerance; alpha is ignored. With the default of 6,
// a sampled 0xc5 still matches 0xc0 but 0xc7 does not.
bool near(QRgb pixel, const QColor& colour, int tolerance = 6)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
           qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace

class TestHtmlCheckList final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesObjectsAndTicks();
    void bandColor_data();
    void bandColor();
    void rendersMarkup();
    void rendersBandAndSelection();
    void selectionTextStandsOut_data();
    void selectionTextStandsOut();
    void userTicksTheBox();
    void doubleClickOnALine();
    void fingerScrolls();

private:
    // Taken at once, as a screen transition takes it: the lines just added
    // must show.
    QImage render() const { return m_list->grab().toImage(); }
    // A double click as the window system delivers it: press, release,
    // double click, release.
    void doubleClick(const QPoint& pos) const;
    // A point on a line's text, clear of its tick box.
    QPoint onText(int index) const
    {
        // Goes 60 pixels right of the tick box's right edge, at the line's vertical centre, so a
        // click there hits the line but misses its box.
        return QPoint(m_list->checkRect(index).right() + 60, m_list->lineRect(index).center().y());
    }

    // Created anew by init for each slot and deleted by cleanup, so no test sees lines, colours or
    // signals left by another.
    HtmlCheckList* m_list = nullptr;
};

void TestHtmlCheckList::doubleClick(const QPoint& pos) const
{
    // The first press and release come from QTest::mouseClick; the double-click event and the last
    // release are then sent by hand.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, pos);
    // The hand-built events carry the same screen position that a real click at pos would have.
    const QPointF global = m_list->viewport()->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(pos), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &press);
    // The closing release holds no buttons, unlike the double-click event before it, which reports
    // LeftButton as still down.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &release);
}

void TestHtmlCheckList::init()
{
    m_list = new HtmlCheckList;
    m_list->resize(400, 300);
    // A fixed pixel size keeps the text the same size whatever the screen's DPI, so the ink counts
    // compare like with like.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    m_list->setFont(font);
    m_list->show();
    // Rendering and input checks need a window that is on screen; this fails the slot early if the
    // window never appears.
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
}

void TestHtmlCheckList::cleanup()
{
    delete m_list;
    m_list = nullptr;
}

void TestHtmlCheckList::linesObjectsAndTicks()
{
    // Each line is 48 pixels tall, so line i covers y from 48*i to 48*i+47 in viewport
    // coordinates, as the loop below checks.
    QCOMPARE(m_list->lineHeight(), 48);
    QCOMPARE(m_list->addLine(QStringLiteral("uno"), 1), 0);
    QCOMPARE(m_list->addLine(QStringLiteral("uno"), 0), 1); // duplicates are kept
    // After the two adds the list holds uno(1) and uno(0). Inserting at 0 gives cero(7) first, and
    // index 2 puts medio(0) between the two unos. Index 99, past the end, appends final(3), which
    // gives the five lines and objects listed below.
    m_list->insertLine(0, QStringLiteral("cero"), 7);
    m_list->insertLine(2, QStringLiteral("medio"));
    m_list->insertLine(99, QStringLiteral("final"), 3);
    QCOMPARE(m_list->count(), 5);
    const QStringList lines{"cero", "uno", "medio", "uno", "final"};
    const QList<qintptr> objects{7, 1, 0, 0, 3};
    for (int i = 0; i < m_list->count(); ++i) {
        QCOMPARE(m_list->line(i), lines[i]);
        QCOMPARE(m_list->object(i), objects[i]);
        QVERIFY(!m_list->checked(i));
        QCOMPARE(m_list->lineRect(i), QRect(0, 48 * i, m_list->viewport()->width(), 48));
    }
    m_list->setChecked(3, true);
    m_list->setObject(2, 5);
    QVERIFY(m_list->checked(3));
    QVERIFY(!m_list->checked(1));
    QCOMPARE(m_list->object(2), qintptr(5));
    // No line is selected until setItemIndex is called; -1 means none and can also be set back
    // explicitly.
    QCOMPARE(m_list->itemIndex(), -1);
    m_list->setItemIndex(4);
    QCOMPARE(m_list->itemIndex(), 4);
    m_list->setItemIndex(-1);
    QCOMPARE(m_list->itemIndex(), -1);
    m_list->clear();
    QCOMPARE(m_list->count(), 0);
    // An index past the end gives an empty string rather than failing.
    QCOMPARE(m_list->line(0), QString());
}

void TestHtmlCheckList::bandColor_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QColor>("band");
    // A band comes only from a body tag at the very start of the text, after optional spaces, in
    // any letter case, with a bgcolor that may be quoted or unquoted and may be a named colour.
    // Every other row expects an invalid QColor, meaning no band.
    QTest::newRow("grey band of odd references")
        << "<BODY bgcolor=\"#c0c0c0\"> Referencia" << QColor(0xc0, 0xc0, 0xc0);
    QTest::newRow("lower case, unquoted") << "<body bgcolor=#ff0000>x" << QColor(Qt::red);
    QTest::newRow("named colour") << "  <Body BGCOLOR=\"navy\">x" << QColor(0, 0, 0x80);
    QTest::newRow("plain text") << "Referencia <b>1</b>" << QColor();
    QTest::newRow("body not at the start") << "texto <body bgcolor=\"#ff0000\">" << QColor();
    QTest::newRow("other tag") << "<bodyx bgcolor=\"#ff0000\">x" << QColor();
    QTest::newRow("body without colour") << "<body>x" << QColor();
}

void TestHtmlCheckList::bandColor()
{
    QFETCH(QString, html);
    QFETCH(QColor, band);
    QCOMPARE(HtmlCheckList::bandColor(html), band);
}

// Bold adds ink, italic changes the shapes, a line break adds a row of text.
void TestHtmlCheckList::rendersMarkup()
{
    m_list->addLine(QStringLiteral("Verolax 20 mg"));
    m_list->addLine(QStringLiteral("<b>Verolax 20 mg</b>"));
    m_list->addLine(QStringLiteral("<I>Verolax 20 mg</I>"));
    m_list->addLine(QStringLiteral("Verolax<br>20 mg"));
    const QImage image = render();
    auto textArea = [&](int i) {
        // The text area starts 4 pixels right of the tick box and drops the line's top and bottom
        // pixel rows, so the box and the line edges add no ink.
        return m_list->lineRect(i).adjusted(m_list->checkRect(i).right() + 4, 1, 0, -1);
    };
    const int plain = inkIn(image, textArea(0));
    QVERIFY(plain > 0);
    // Bold must add more than 15 percent ink: if the plain line has 1000 dark pixels, the bold one
    // needs more than 1150.
    QVERIFY2(inkIn(image, textArea(1)) > plain * 1.15, "bold text is not heavier");
    QVERIFY(image.copy(textArea(2)) != image.copy(textArea(0)));
    // A second row of text should nearly double the inked rows. For example, 12 rows on the plain
    // line need at least 20 on the broken one.
    QVERIFY2(inkRows(image, textArea(3)) > inkRows(image, textArea(0)) * 1.6,
             "the line break did not make a second row");
    // The markup itself is never shown: an unformatted line has as much ink
    // as its text alone.
    QVERIFY(qAbs(inkIn(image, textArea(2)) - plain) < plain / 3);
}

void TestHtmlCheckList::rendersBandAndSelection()
{
    m_list->setColor(QColor(0xff, 0xff, 0xf0));
    m_list->setTextColor(QColor(0x10, 0x20, 0x30));
    m_list->setSelectionStartColor(QColor(0x80, 0x80, 0xff));
    m_list->setSelectionEndColor(QColor(0x80, 0x00, 0xff));
    m_list->addLine(QStringLiteral("<BODY bgcolor=\"#c0c0c0\"> banda gris"));
    m_list->addLine(QStringLiteral("sin banda"));
    m_list->addLine(QStringLiteral("<BODY bgcolor=\"#c0c0c0\"> seleccionada"));
    m_list->setItemIndex(2);
    // setColor reaches the viewport as its Base palette colour, which paints the area that has no
    // lines.
    QCOMPARE(m_list->viewport()->palette().color(QPalette::Base), QColor(0xff, 0xff, 0xf0));

    const QImage image = render();
    // Three pixels in from the right edge is beyond any text, so samples there show only the
    // line's background.
    const int right = m_list->viewport()->width() - 3;
    // The band spans the whole line, also beside the text.
    QVERIFY(near(image.pixel(right, m_list->lineRect(0).top() + 2), QColor(0xc0, 0xc0, 0xc0)));
    QVERIFY(near(image.pixel(right, m_list->lineRect(0).bottom() - 2), QColor(0xc0, 0xc0, 0xc0)));
    // A line without a body tag keeps the list's own colour.
    QVERIFY(near(image.pixel(right, m_list->lineRect(1).center().y()), QColor(0xff, 0xff, 0xf0)));
    // Below the lines: the list's colour.
    QVERIFY(near(image.pixel(right, m_list->lineRect(2).bottom() + 20), QColor(0xff, 0xff, 0xf0)));
    // The selected line: white border, vertical gradient from start to end.
    const QRect selected = m_list->lineRect(2);
    // right + 2 is the viewport's last column, where the selected line's border lies.
    QVERIFY(near(image.pixel(right + 2, selected.center().y()), Qt::white));
    QVERIFY(near(image.pixel(right, selected.top()), Qt::white));
    // A tolerance of 12 allows for the gradient having moved a little one pixel in from the edge.
    QVERIFY(near(image.pixel(right - 3, selected.top() + 1), QColor(0x80, 0x80, 0xff), 12));
    QVERIFY(near(image.pixel(right - 3, selected.bottom() - 1), QColor(0x80, 0x00, 0xff), 12));
    const QRgb middle = image.pixel(right - 3, selected.center().y());
    // Halfway from green 0x80 to 0x00 the gradient should give about 0x40. The range 0x20 to 0x60
    // accepts that value and rejects either end colour.
    QVERIFY(qGreen(middle) > 0x20 && qGreen(middle) < 0x60);
}

void TestHtmlCheckList::selectionTextStandsOut_data()
{
    QTest::addColumn<QColor>("start");
    QTest::addColumn<QColor>("end");
    QTest::addColumn<bool>("highlighted");
    // A dark gradient should switch the selected text to the palette's HighlightedText; a light
    // one keeps the list's own text colour.
    QTest::newRow("dark gradient: highlighted text")
        << QColor(0x20, 0x20, 0x80) << QColor(0x00, 0x00, 0x40) << true;
    QTest::newRow("light gradient: the list's text")
        << QColor(0xdc, 0xe6, 0xf2) << QColor(Qt::white) << false;
}

void TestHtmlCheckList::selectionTextStandsOut()
{
    QFETCH(QColor, start);
    QFETCH(QColor, end);
    QFETCH(bool, highlighted);
    // HighlightedText is pinned to white, so the expected colour does not depend on the platform
    // style.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_list->setPalette(palette);
    m_list->setTextColor(QColor(0x1a, 0x2b, 0x4c));
    m_list->setSelectionStartColor(start);
    m_list->setSelectionEndColor(end);
    QCOMPARE(m_list->selectionTextColor(),
             highlighted ? QColor(Qt::white) : QColor(0x1a, 0x2b, 0x4c));
    // An explicit selection text colour overrides the automatic choice, whatever the gradient is.
    m_list->setSelectionTextColor(Qt::red);
    QCOMPARE(m_list->selectionTextColor(), QColor(Qt::red));
}

void TestHtmlCheckList::userTicksTheBox()
{
    m_list->addLine(QStringLiteral("uno"));
    m_list->addLine(QStringLiteral("dos"));
    // The first argument of OnClickCheck is the index of the line whose box was ticked.
    QSignalSpy ticks(m_list, &HtmlCheckList::OnClickCheck);

    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->checkRect(1).center());
    QVERIFY(m_list->checked(1));
    QVERIFY(!m_list->checked(0));
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(ticks.takeFirst().at(0).toInt(), 1);
    // A click on a box also selects that box's line.
    QCOMPARE(m_list->itemIndex(), 1);

    // A click on the text selects without ticking.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, onText(0));
    QCOMPARE(m_list->itemIndex(), 0);
    QVERIFY(!m_list->checked(0));
    // takeFirst above emptied the spy, so 0 here means the click on the text emitted nothing.
    QCOMPARE(ticks.count(), 0);

    // The space bar ticks the selected line; a second click on a box unticks.
    QTest::keyClick(m_list, Qt::Key_Space);
    QVERIFY(m_list->checked(0));
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->checkRect(1).center());
    QVERIFY(!m_list->checked(1));
    // Two signals since the spy was emptied: one from the space bar and one from the box click. So
    // ticking by key is also reported through OnClickCheck.
    QCOMPARE(ticks.count(), 2);

    // The tick shows: the box is filled with the text colour.
    m_list->setTextColor(QColor(0x10, 0x20, 0x30));
    const QImage image = render();
    const QRect ticked = m_list->checkRect(0);
    const QRect unticked = m_list->checkRect(1);
    // Four pixels in from the box corner lies inside the outline. There a ticked box shows the
    // text colour and an unticked box shows white.
    QVERIFY(near(image.pixel(ticked.left() + 4, ticked.top() + 4), QColor(0x10, 0x20, 0x30)));
    QVERIFY(near(image.pixel(unticked.left() + 4, unticked.top() + 4), Qt::white));
}

void TestHtmlCheckList::doubleClickOnALine()
{
    m_list->addLine(QStringLiteral("uno"));
    m_list->addLine(QStringLiteral("dos"));
    QSignalSpy doubleClicks(m_list, &HtmlCheckList::OnDblClick);
    QSignalSpy ticks(m_list, &HtmlCheckList::OnClickCheck);

    doubleClick(onText(1));
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(m_list->itemIndex(), 1);
    QCOMPARE(ticks.count(), 0);

    // On the box both clicks tick: the line ends as it was, nothing opens.
    doubleClick(m_list->checkRect(0).center());
    QCOMPARE(doubleClicks.count(), 1);
    // One OnClickCheck for the first click and one for the hand-sent double-click event, both
    // landing on the box.
    QCOMPARE(ticks.count(), 2);
    QVERIFY(!m_list->checked(0));

    // Below the last line nothing is double-clicked.
    doubleClick(QPoint(100, m_list->lineRect(1).bottom() + 30));
    QCOMPARE(doubleClicks.count(), 1);
}

void TestHtmlCheckList::fingerScrolls()
{
    // Forty lines of 48 pixels make 1920 pixels of content, far taller than the 300 pixel list, so
    // there is room to scroll.
    for (int i = 0; i < 40; ++i)
        m_list->addLine(QStringLiteral("Referencia %1").arg(i + 1));
    QScrollBar* bar = m_list->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // A finger dragged up the list moves it, pixel by pixel, and no line is
    // ticked on the way.
    QPointingDevice* finger = QTest::createTouchDevice();
    QWidget* viewport = m_list->viewport();
    // Starts 20 pixels above the viewport's bottom, in the text column, so the touch does not
    // begin on a tick box.
    QPoint at(onText(0).x(), viewport->height() - 20);
    QTest::touchEvent(viewport, finger).press(0, at);
    // Twelve steps of 20 pixels drag the finger 240 pixels up.
    for (int step = 0; step < 12; ++step) {
        at.ry() -= 20;
        QTest::touchEvent(viewport, finger).move(0, at);
    }
    QTest::touchEvent(viewport, finger).release(0, at);
    // Keeps processing events until the list has scrolled more than 100 pixels or the timeout runs
    // out.
    QTRY_VERIFY(bar->value() > 100);
    for (int i = 0; i < m_list->count(); ++i)
        QVERIFY(!m_list->checked(i));
}

QTEST_MAIN(TestHtmlCheckList)
#include "tst_htmlchecklist.moc"
