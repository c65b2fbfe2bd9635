/*
 * Shows a ticked list of HTML-fragment lines on a QStandardItemModel whose items hold the text, a
 * check state and a whole-number object value under a custom role. A private delegate paints each
 * row at the list's fixed line height: the selection gradient or the band colour parsed from a
 * leading <body> tag, then a rounded tick box, then the HTML laid out by a QTextDocument. A left
 * click on a box, a double click on it and the space bar toggle the tick and emit OnClickCheck; a
 * double click elsewhere selects the line and emits OnDblClick.
 */
#include "controls/HtmlCheckList.h"

#include "controls/TouchScrolling.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace {

// The role just after Qt::UserRole carries each line's object value as a qlonglong.
constexpr int kObjectRole = Qt::UserRole + 1;
// The box sits 12 px from the line's left edge and is 20 px square; the text starts 12 px after
// it, 44 px in, and stops 10 px short of the right edge.
constexpr int kBoxMargin = 12;
constexpr int kBoxSize = 20;
constexpr int kTextGap = 12;
constexpr int kRightMargin = 10;

QRect boxRectIn(const QRect& line)
{
    // Centred vertically: in a 48-pixel line with top 0 the box spans y 14 to 33.
    return QRect(line.left() + kBoxMargin, line.top() + (line.height() - kBoxSize) / 2, kBoxSize,
                 kBoxSize);
}

QRect textRectIn(const QRect& line)
{
    const int left = kBoxMargin + kBoxSize + kTextGap;
    return line.adjusted(left, 2, -kRightMargin, -2);
}

bool startsWithBody(const QString& html)
{
    // "<body" must be a whole tag name, so "<BODY bgcolor=...>" and "<body>" match but "<bodyx"
    // does not.
    const QString trimmed = html.trimmed();
    return trimmed.startsWith(QLatin1String("<body"), Qt::CaseInsensitive) &&
           (trimmed.size() == 5 || !trimmed.at(5).isLetterOrNumber());
}

double luminance(const QColor& color)
{
    // Rec. 709 luminance weights on 0..1 channels, giving 0 for black and 1 for white.
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

QColor mix(const QColor& a, const QColor& b)
{
    // The channel-wise average by integer division; alpha is ignored.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Paints one line: band or selection, tick box and the rendered text.
class HtmlLineDelegate final : public QStyledItemDelegate
{
public:
    explicit HtmlLineDelegate(HtmlCheckList* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {}

    // Every row is the list's line height tall, whatever the index, which is what
    // setUniformItemSizes relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), m_list->lineHeight());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QRect line = option.rect;
        const QString html = index.data(Qt::DisplayRole).toString();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 1-px white border is drawn on half-pixel offsets, so with antialiasing it covers
        // exactly the row's outermost pixels.
        if (selected) {
            QLinearGradient gradient(line.topLeft(), line.bottomLeft());
            gradient.setColorAt(0, m_list->selectionStartColor());
            gradient.setColorAt(1, m_list->selectionEndColor());
            painter->fillRect(line, gradient);
            painter->setPen(QPen(Qt::white, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(line).adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            // The band is parsed from the HTML on each paint; an invalid colour leaves the list's
            // plain background.
            const QColor band = HtmlCheckList::bandColor(html);
            if (band.isValid())
                painter->fillRect(line, band);
        }

        // The same ink colour is used for the box outline, the box fill when ticked and the text.
        const QColor ink = selected ? m_list->selectionTextColor() : m_list->textColor();
        paintBox(*painter, boxRectIn(line), checked, ink);
        paintText(*painter, textRectIn(line), html, option.font, ink);
        painter->restore();
    }

private:
    static void paintBox(QPainter& painter, const QRect& box, bool checked, const QColor& ink)
    {
        // Inset by half the 1.5-px pen so the stroke stays inside the 20-px box.
        const QRectF r = QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(ink, 1.5));
        painter.setBrush(checked ? QBrush(ink) : QBrush(Qt::white));
        painter.drawRoundedRect(r, 4, 4);
        if (!checked)
            return;
        // The tick must stand out on the box filled with ink: black on light ink, luminance above
        // 0.6, and white otherwise.
        const QColor mark = luminance(ink) > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
        QPainterPath tick;
        tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
        tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.72);
        tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
        painter.setPen(QPen(mark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }

    static void paintText(QPainter& painter, const QRect& area, const QString& html,
                          const QFont& font, const QColor& ink)
    {
        // A new document on each paint; with no margin and the area's width as the text width,
        // wrapping follows the text rect.
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setTextWidth(area.width());
        document.setHtml(html);
        // The band is painted over the whole line, not behind the text only.
        QTextFrameFormat frame = document.rootFrame()->frameFormat();
        frame.clearBackground();
        document.rootFrame()->setFrameFormat(frame);

        const qreal height = document.size().height();
        // A short document is centred: a 20-px-high document in a 44-px area with top 2 is drawn
        // at y 14; a taller one starts at the top and is clipped at the bottom.
        const qreal top =
            height < area.height() ? area.top() + (area.height() - height) / 2 : area.top();
        painter.save();
        painter.setClipRect(area);
        painter.translate(area.left(), top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ink);
        // The clip is in document coordinates after the translate, so the area's top maps to
        // area.top() - top.
        context.clip = QRectF(0, area.top() - top, area.width(), area.height());
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }

    // Not owned; the list is the delegate's QObject parent.
    HtmlCheckList* m_list;
};

} // namespace

HtmlCheckList::HtmlCheckList(QWidget* parent)
    : QListView(parent)
    , m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setItemDelegate(new HtmlLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All rows share one height because the delegate's size hint ignores the index.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(true);
    // Applies the default white to the Base and Window roles of the palette.
    setColor(m_color);
    EnableTouchScrolling(this);
}

int HtmlCheckList::count() const
{
    return m_model->rowCount();
}

void HtmlCheckList::clear()
{
    m_model->clear();
}

int HtmlCheckList::addLine(const QString& html, qintptr object)
{
    // After the append count() is one more, so count() - 1 is the new row.
    insertLine(count(), html, object);
    return count() - 1;
}

void HtmlCheckList::insertLine(int index, const QString& html, qintptr object)
{
    auto* item = new QStandardItem(html);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    item->setData(QVariant::fromValue<qlonglong>(object), kObjectRole);
    // Any position below 0 or above count() appends at the end.
    if (index < 0 || index > count())
        index = count();
    m_model->insertRow(index, item);
}

QString HtmlCheckList::line(int index) const
{
    // item() gives null for a row out of range, so the getters return empty, 0 or false and the
    // setters do nothing for such a row.
    const QStandardItem* item = m_model->item(index);
    return item ? item->text() : QString();
}

qintptr HtmlCheckList::object(int index) const
{
    const QStandardItem* item = m_model->item(index);
    return item ? static_cast<qintptr>(item->data(kObjectRole).toLongLong()) : 0;
}

void HtmlCheckList::setObject(int index, qintptr object)
{
    if (QStandardItem* item = m_model->item(index))
        item->setData(QVariant::fromValue<qlonglong>(object), kObjectRole);
}

bool HtmlCheckList::checked(int index) const
{
    const QStandardItem* item = m_model->item(index);
    return item && item->checkState() == Qt::Checked;
}

void HtmlCheckList::setChecked(int index, bool checked)
{
    if (QStandardItem* item = m_model->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int HtmlCheckList::itemIndex() const
{
    const QModelIndex current = currentIndex();
    // The current row counts only while it is also selected; a current index with a cleared
    // selection gives -1.
    return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

void HtmlCheckList::setItemIndex(int index)
{
    // A position out of range clears both the selection and the current index.
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(m_model->index(index, 0));
}

void HtmlCheckList::setColor(const QColor& color)
{
    m_color = color;
    QPalette colours = palette();
    // Base and Window are both set so the viewport and the areas around it show the same colour.
    colours.setColor(QPalette::Base, color);
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
    viewport()->update();
}

void HtmlCheckList::setTextColor(const QColor& color)
{
    m_textColor = color;
    viewport()->update();
}

void HtmlCheckList::setSelectionStartColor(const QColor& color)
{
    m_selectionStart = color;
    viewport()->update();
}

void HtmlCheckList::setSelectionEndColor(const QColor& color)
{
    m_selectionEnd = color;
    viewport()->update();
}

QColor HtmlCheckList::selectionTextColor() const
{
    if (m_selectionText.isValid())
        return m_selectionText;
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    // With the default gradient the mixed colour is (128, 64, 255), of luminance about 0.36, so a
    // white highlighted text at 1.0 differs by 0.64 and is used.
    const double ground = luminance(mix(m_selectionStart, m_selectionEnd));
    return std::abs(luminance(highlighted) - ground) >= 0.4 ? highlighted : m_textColor;
}

void HtmlCheckList::setSelectionTextColor(const QColor& color)
{
    m_selectionText = color;
    viewport()->update();
}

void HtmlCheckList::setLineHeight(int pixels)
{
    m_lineHeight = pixels;
    // Rows are laid out again because the delegate's size hint reads the new height.
    doItemsLayout();
}

QRect HtmlCheckList::lineRect(int index) const
{
    return visualRect(m_model->index(index, 0));
}

QRect HtmlCheckList::checkRect(int index) const
{
    const QRect line = lineRect(index);
    // A row that is out of range gives an invalid visual rect and therefore no box.
    return line.isValid() ? boxRectIn(line) : QRect();
}

QColor HtmlCheckList::bandColor(const QString& html)
{
    // A document is built only when the text opens with a body tag; other text never has a band.
    if (!startsWithBody(html))
        return {};
    QTextDocument document;
    document.setHtml(html);
    // The body's bgcolor is held as the root frame's background, which paintText clears so the
    // band covers the whole line.
    const QBrush background = document.rootFrame()->frameFormat().background();
    return background.style() == Qt::NoBrush ? QColor() : background.color();
}

int HtmlCheckList::checkBoxAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    // A little slack around the box makes it easier to hit.
    return checkRect(index.row()).adjusted(-6, -6, 6, 6).contains(pos) ? index.row() : -1;
}

void HtmlCheckList::toggleByUser(int index)
{
    // The tick is changed before the signal, so handlers read the new state.
    setChecked(index, !checked(index));
    emit OnClickCheck(index);
}

void HtmlCheckList::paintEvent(QPaintEvent* event)
{
    // A picture taken right after the lines changed (the screen's transition)
    // must show them, without waiting for the posted layout.
    executeDelayedItemsLayout();
    QListView::paintEvent(event);
}

void HtmlCheckList::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is checked against a box; any other press, or a press off the box, goes
    // to the default handling.
    const int box =
        event->button() == Qt::LeftButton ? checkBoxAt(event->position().toPoint()) : -1;
    if (box < 0) {
        QListView::mousePressEvent(event);
        return;
    }
    // A press on a box selects its line and toggles it without the default handling.
    setItemIndex(box);
    toggleByUser(box);
    event->accept();
}

void HtmlCheckList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        QListView::mouseDoubleClickEvent(event);
        return;
    }
    // On the box the second click of a double click ticks again.
    const int box = checkBoxAt(pos);
    if (box >= 0) {
        toggleByUser(box);
        event->accept();
        return;
    }
    // The row is taken before the default handler runs.
    const QModelIndex index = indexAt(pos);
    QListView::mouseDoubleClickEvent(event);
    if (!index.isValid())
        return;
    // The line is selected before the signal so handlers can read itemIndex.
    setItemIndex(index.row());
    emit OnDblClick();
}

void HtmlCheckList::keyPressEvent(QKeyEvent* event)
{
    // Space toggles only while a line is selected; otherwise the key goes to the default handling.
    if (event->key() == Qt::Key_Space && itemIndex() >= 0) {
        toggleByUser(itemIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
