// A message box as the window system shows one for MB_OK: the text at the
// top left, one OK button centred below it, a title bar with the caption and
// a close button; and the boxes that are up, innermost last.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace win::gui {

class MessageBoxWindow : public QDialog {
public:
    MessageBoxWindow(const QString& caption, const QString& text);

    QString Text() const;
    QPushButton* OkButton() const { return m_ok; }

    // Lays the text and the button out and sizes the box so that they and
    // the caption show whole; frame is the window manager's, when known.
    void Arrange(const std::optional<QMargins>& frame);

    // Client width that the title bar needs to show the caption whole beside
    // its icon and close button.
    static int CaptionWidth(const QString& caption, const std::optional<QMargins>& frame);

private:
    QLabel* m_text;
    QPushButton* m_ok;
};

std::vector<QPointer<MessageBoxWindow>>& OpenMessageBoxes();

}  // namespace win::gui
