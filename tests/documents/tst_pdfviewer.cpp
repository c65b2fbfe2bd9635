/*
 * Exercises PdfViewer, a dialog built from a QIODevice and a title, through its accessors and
 * through its push buttons, which are found by caption. Each test builds a viewer over an
 * in-memory generated PDF and shows it. It waits with QTRY_ macros until the QPdfDocument reports
 * Ready, or Error for a damaged file. It then checks paging, the zoom limits, that there are no
 * actions or menus, and closing.
 */
#include "documents/PdfViewer.h"
#include "support/TestPdf.h"

#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Hands over an already opened read-only QBuffer holding makeTestPdf(pages); ownership passes
// through the unique_ptr to the caller and then to the viewer.
std::unique_ptr<QIODevice> pdfDevice(int pages)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(makeTestPdf(pages));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Returns the first QPushButton child whose text equals caption exactly, or nullptr, so "−" must
// be the minus sign and not a hyphen.
QPushButton* button(const PdfViewer& viewer, const QString& caption)
{
    for (QPushButton* b : viewer.findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Whether the view shows more than one colour: a page is drawn on it.
bool showsAPage(QPdfView* view)
{
    const QImage shot = view->viewport()->grab().toImage();
    QSet<QRgb> colours;
    // Only every fourth pixel in each direction is sampled: an 800x600 viewport gives 200 by 150,
    // that is 30000 samples.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    // Up to two distinct sampled colours still count as no page; a third is needed.
    return colours.size() > 2;
}

} // namespace

class TestPdfViewer final : public QObject
{
    Q_OBJECT

private slots:
    void showsPagesAndZooms();
    void printsAndSavesNothing();
    void closes();
    void damagedDocumentShowsNothing();
};

void TestPdfViewer::showsPagesAndZooms()
{
    PdfViewer viewer(pdfDevice(3), QStringLiteral("Ficha técnica"));
    viewer.resize(800, 600);
    viewer.show();
    QTRY_COMPARE(viewer.document()->status(), QPdfDocument::Status::Ready);
    QCOMPARE(viewer.document()->pageCount(), 3);
    QCOMPARE(viewer.currentPage(), 0);
    QTRY_VERIFY(showsAPage(viewer.view()));
    // The page fills the view along one side at least.
    const QSizeF points = viewer.document()->pagePointSize(0);
    // Converts the page size from points (1/72 inch) to pixels: at zoom 1.0 and 96 dpi, a
    // 612-point width gives 612 * 96 / 72 = 816 pixels.
    const qreal scale = viewer.view()->zoomFactor() * viewer.view()->logicalDpiX() / 72.0;
    const QSize area = viewer.view()->viewport()->size();
    QVERIFY(points.width() * scale > area.width() * 0.8 ||
            points.height() * scale > area.height() * 0.8);
    QVERIFY(!button(viewer, QStringLiteral("Anterior"))->isEnabled());

    QTest::mouseClick(button(viewer, QStringLiteral("Siguiente")), Qt::LeftButton);
    QCOMPARE(viewer.currentPage(), 1);
    viewer.nextPage();
    QCOMPARE(viewer.currentPage(), 2);
    QVERIFY(!button(viewer, QStringLiteral("Siguiente"))->isEnabled());
    viewer.nextPage();
    // nextPage on the last page leaves the index at 2 rather than passing the end.
    QCOMPARE(viewer.currentPage(), 2);
    QTest::mouseClick(button(viewer, QStringLiteral("Anterior")), Qt::LeftButton);
    QCOMPARE(viewer.currentPage(), 1);

    const qreal fitted = viewer.view()->zoomFactor();
    QTest::mouseClick(button(viewer, QStringLiteral("+")), Qt::LeftButton);
    QVERIFY(viewer.view()->zoomFactor() > fitted);
    // zoom() is checked against 1.0 while the view's zoomFactor is checked against the fitted
    // value, so the two are on different scales.
    QVERIFY(viewer.zoom() > 1.0);
    // Twenty more steps reach the upper zoom limit, which disables "+".
    for (int i = 0; i < 20; ++i)
        viewer.zoomIn();
    QVERIFY(!button(viewer, QStringLiteral("+"))->isEnabled());
    // Forty steps down go below the fitted zoom and stop at the lower limit, which disables "−".
    for (int i = 0; i < 40; ++i)
        QTest::mouseClick(button(viewer, QStringLiteral("−")), Qt::LeftButton);
    QVERIFY(viewer.view()->zoomFactor() < fitted);
    QVERIFY(!button(viewer, QStringLiteral("−"))->isEnabled());
}

void TestPdfViewer::printsAndSavesNothing()
{
    PdfViewer viewer(pdfDevice(1), QStringLiteral("Ficha"));
    viewer.show();
    QTRY_COMPARE(viewer.document()->status(), QPdfDocument::Status::Ready);
    QStringList captions;
    for (QPushButton* b : viewer.findChildren<QPushButton*>())
        captions << b->text();
    captions.sort();
    // Sorted by UTF-16 code units: "+" (0x2B) comes first, and the minus sign (U+2212) comes after
    // every ASCII letter.
    QCOMPARE(captions, (QStringList{"+", "Anterior", "Cerrar", "Siguiente", "−"}));
    // No menu, no shortcut: nothing to print, save or copy with.
    QVERIFY(viewer.findChildren<QAction*>().isEmpty());
    QVERIFY(viewer.findChildren<QMenu*>().isEmpty());
    QCOMPARE(viewer.contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(viewer.view()->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestPdfViewer::closes()
{
    PdfViewer viewer(pdfDevice(2), QStringLiteral("Ficha"));
    viewer.show();
    QSignalSpy finished(&viewer, &QDialog::finished);
    QTest::mouseClick(button(viewer, QStringLiteral("Cerrar")), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!viewer.isVisible());
}

void TestPdfViewer::damagedDocumentShowsNothing()
{
    auto buffer = std::make_unique<QBuffer>();
    // A PDF header with nothing readable after it, so loading ends in Error.
    buffer->setData("%PDF-1.4\nnada que leer");
    buffer->open(QIODevice::ReadOnly);
    PdfViewer viewer(std::move(buffer), QStringLiteral("Rota"));
    viewer.show();
    QTRY_COMPARE(viewer.document()->status(), QPdfDocument::Status::Error);
    QVERIFY(!button(viewer, QStringLiteral("Siguiente"))->isEnabled());
    QVERIFY(!button(viewer, QStringLiteral("+"))->isEnabled());
    // Only "Cerrar" stays enabled, so the dialog can still be left.
    QVERIFY(button(viewer, QStringLiteral("Cerrar"))->isEnabled());
}

QTEST_MAIN(TestPdfViewer)
#include "tst_pdfviewer.moc"
