/*
 * A 5 ms timer polls for the active modal widget. Each new one is recorded in seen, then handed to
 * the oldest queued answer, or rejected and counted in unanswered when no answer is left.
 * chooseFile and press queue their answers through then, so dialogs are answered one each, in the
 * order the answers were queued.
 */
#include "modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>

ModalDriver::ModalDriver()
{
    connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
    timer.start(5);
}

ModalDriver &ModalDriver::then(Answer answer)
{
    answers.append(std::move(answer));
    return *this;
}

ModalDriver &ModalDriver::chooseFile(const QString &path)
{
    return then([path](QWidget *w) {
        QFileDialog *dialog = qobject_cast<QFileDialog *>(w);
        // Rejects when the dialog is not a file dialog or the path is empty, so that a mismatch
        // cannot leave the dialog open.
        if (dialog == nullptr || path.isEmpty()) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
}

ModalDriver &ModalDriver::press(QMessageBox::StandardButton button)
{
    return then([button](QWidget *w) {
        QMessageBox *box = qobject_cast<QMessageBox *>(w);
        // A missing button, or a widget that is not a message box, gets a reject instead.
        if (box != nullptr && box->button(button) != nullptr)
            box->button(button)->click();
        else
            static_cast<QDialog *>(w)->reject();
    });
}

void ModalDriver::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    // current holds the last widget handled, so a dialog still up across several polls is recorded
    // and answered once. Being a QPointer, it turns null if that widget is deleted.
    if (w == nullptr || w == current || !w->isVisible())
        return;
    current = w;

    SeenDialog s;
    s.kind = QString::fromLatin1(w->metaObject()->className());
    s.title = w->windowTitle();
    s.hasParent = w->parentWidget() != nullptr;
    if (QMessageBox *box = qobject_cast<QMessageBox *>(w)) {
        s.text = box->text();
        s.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            s.buttons.append(b->text());
    }
    if (QFileDialog *dialog = qobject_cast<QFileDialog *>(w)) {
        s.directory = dialog->directory().absolutePath();
        s.selected = dialog->selectedFiles();
        s.filters = dialog->nameFilters();
    }
    seen.append(s);

    // With no answer queued, the dialog is closed anyway and counted, so an unexpected dialog
    // shows up in unanswered instead of blocking the test.
    if (answers.isEmpty()) {
        ++unanswered;
        if (QDialog *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
        return;
    }
    answers.takeFirst()(w);
}
