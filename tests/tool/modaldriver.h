#ifndef MODALDRIVER_H
#define MODALDRIVER_H

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// What a modal dialog looked like when it came up.
struct SeenDialog {
    QString kind;              // "QMessageBox", "QFileDialog", or the class name
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;       // button texts of a message box, in order
    bool hasParent = false;
    QString directory;         // start folder of a file dialog
    QStringList selected;      // preselected files of a file dialog
    QStringList filters;       // name filters of a file dialog
};

// Answers the modal dialogs that the window opens, in order, and records
// each. A dialog that comes when no answer is left is recorded and closed,
// so that a test never hangs on it.
class ModalDriver : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget *)>;

    ModalDriver();

    ModalDriver &then(Answer answer);
    ModalDriver &chooseFile(const QString &path);   // an empty path cancels
    ModalDriver &press(QMessageBox::StandardButton button);

    QList<SeenDialog> seen;
    int unanswered = 0;        // dialogs that came without an answer waiting
    int left() const { return answers.size(); }

private:
    void poll();

    QList<Answer> answers;
    QPointer<QWidget> current;
    QTimer timer;
};

#endif
