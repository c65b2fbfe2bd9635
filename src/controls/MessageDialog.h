#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

// The program's skinned message dialog for questions and notices to the
// visitor: caption "Atención", centred on the screen, up to three buttons
// whose modal results are 1, 2 and 2. It keeps its settings between uses.
class MessageDialog final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxButtons = 3;
    static constexpr int ResultFirst = 1;
    static constexpr int ResultSecond = 2;

    explicit MessageDialog(QWidget* parent = nullptr);

    int buttonCount() const { return m_buttonCount; }
    // From 1 to MaxButtons; other counts are brought into that range.
    void setButtonCount(int count);
    // Buttons count from 0.
    QString buttonCaption(int index) const;
    void setButtonCaption(int index, const QString& caption);
    QString text() const;
    void setText(const QString& text);

    // Shows the dialog modally and gives the modal result of the button
    // pressed, or 0 when the dialog was closed without one.
    int execute();
    // A notice with one button.
    void showMessage(const QString& text, const QString& button);

    QPushButton* button(int index) const;
    QLabel* captionLabel() const { return m_caption; }
    QLabel* textLabel() const { return m_text; }
    static int modalResultOf(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreOnScreen();

    QLabel* m_caption = nullptr;
    QLabel* m_text = nullptr;
    QList<QPushButton*> m_buttons;
    int m_buttonCount = 1;
};
