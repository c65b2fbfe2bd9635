#pragma once

#include <QColor>
#include <QListView>
#include <QString>

class QStandardItemModel;

// A list of ticked lines whose texts are small HTML fragments: bold, italic
// and line breaks are rendered, and a leading <BODY bgcolor="..."> colours the
// line's band. Each line carries a tick that the user toggles with a click on
// its box (or the space bar) and a whole-number object value. The selected
// line is painted with a vertical gradient and a white border. Lines may
// repeat.
class HtmlCheckList final : public QListView
{
    Q_OBJECT

public:
    static constexpr int DefaultLineHeight = 48;

    explicit HtmlCheckList(QWidget* parent = nullptr);

    int count() const;
    void clear();
    // Returns the new line's position.
    int addLine(const QString& html, qintptr object = 0);
    // A position outside 0..count() appends.
    void insertLine(int index, const QString& html, qintptr object = 0);
    QString line(int index) const;

    qintptr object(int index) const;
    void setObject(int index, qintptr object);
    bool checked(int index) const;
    void setChecked(int index, bool checked);

    // The selected line, -1 when none.
    int itemIndex() const;
    void setItemIndex(int index);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    // The selection gradient runs from the start colour at the top to the
    // end colour at the bottom.
    QColor selectionStartColor() const { return m_selectionStart; }
    void setSelectionStartColor(const QColor& color);
    QColor selectionEndColor() const { return m_selectionEnd; }
    void setSelectionEndColor(const QColor& color);
    // The text colour of the selected line. When none is set, the palette's
    // highlighted-text colour is used if it stands out on the gradient, else
    // the list's text colour.
    QColor selectionTextColor() const;
    void setSelectionTextColor(const QColor& color);

    int lineHeight() const { return m_lineHeight; }
    void setLineHeight(int pixels);

    // Where a line and its tick box are drawn, in viewport coordinates.
    QRect lineRect(int index) const;
    QRect checkRect(int index) const;

    // The band colour a line's text asks for; invalid when it names none.
    static QColor bandColor(const QString& html);

signals:
    // A line was double-clicked (anywhere but its tick box); it is selected.
    void OnDblClick();
    // The user ticked or unticked a line.
    void OnClickCheck(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggleByUser(int index);
    int checkBoxAt(const QPoint& pos) const;

    QStandardItemModel* m_model;
    QColor m_color = Qt::white;
    QColor m_textColor = Qt::black;
    QColor m_selectionStart = QColor(0x80, 0x80, 0xFF);
    QColor m_selectionEnd = QColor(0x80, 0x00, 0xFF);
    QColor m_selectionText;
    int m_lineHeight = DefaultLineHeight;
};
