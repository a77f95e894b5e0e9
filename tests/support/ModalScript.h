#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// Drives the modal windows that a test opens, in order, through the library's
// modal seam: each step names the object name of the window it expects and
// says what to do with it (type, click, close). A window that opens with no
// step left, or with another name, fails the test and is closed; a window that
// a step leaves open is failed and closed after a generous bound, so a broken
// test ends instead of hanging.
class ModalScript {
  public:
    using Step = std::function<void(QDialog& dialog)>;

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& Expect(const QString& objectName, Step step);
    std::size_t Remaining() const { return steps_.size(); }
    // The object names of the windows opened so far, in order.
    const QStringList& Seen() const { return seen_; }

  private:
    void Drive(QDialog& dialog);

    std::deque<std::pair<QString, Step>> steps_;
    QStringList seen_;
};

// A child of root by object name, failing the test when it is missing.
template <class T>
T* FindChild(QObject& root, const QString& objectName) {
    T* child = root.findChild<T*>(objectName);
    if (!child) {
        ADD_FAILURE() << "no " << objectName.toStdString() << " in "
                      << root.objectName().toStdString();
    }
    return child;
}

// Clicks the button of that object name with the mouse.
void ClickButton(QObject& root, const QString& objectName);
// Presses the standard button of a message box.
void AnswerMessageBox(QDialog& dialog, QMessageBox::StandardButton button);
// Types text into the field of that object name, replacing what is there.
void TypeInto(QObject& root, const QString& objectName, const QString& text);
