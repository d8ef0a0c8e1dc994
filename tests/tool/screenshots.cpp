// Opens the tool's window with the shipped settings and a simulated printer,
// chooses a picture for every mask and a firmware file as an operator would,
// and saves a PNG of each page into the folder given as the argument. Runs
// under Xvfb and umockdev-wrapper (scripts/screenshots.sh).
#include "modaldriver.h"
#include "simulatedprinters.h"
#include "testimages.h"
#include "vendorids.h"
#include "widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// First switches to the tab that contains the button, so it is clicked on the visible page as an
// operator would. Returns false when either the button or the tab widget is not found.
bool click(Widget &window, const char *name)
{
    QPushButton *button = window.findChild<QPushButton *>(name);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    if (button == nullptr || tabs == nullptr)
        return false;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(button))
            tabs->setCurrentIndex(i);
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "screenshots: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return fail("usage: tool_screenshots <output folder>");
    const QString out = QString::fromLocal8Bit(argv[1]);

    SimulatedPrinters sim;
    SimulatedPrinter printer;
    // Uses the first entry of acceptedVendorIds() as the simulated printer's vendor.
    printer.vendorId = acceptedVendorIds().front();
    printer.productId = 0x0c01;
    printer.deviceId = "MFG:Simulated;MDL:Card Printer;CMD:X;";
    QString error;
    if (!sim.start({printer}, &error))
        return fail(qPrintable(error));

    QApplication app(argc, argv);
    QTemporaryDir files;
    // Qt places its settings paths under XDG_CONFIG_HOME, so pointing it into the temporary folder
    // keeps the run's settings there.
    qputenv("XDG_CONFIG_HOME", files.filePath("config").toUtf8());
    const QString programDir = QCoreApplication::applicationDirPath();
    // QFile::copy does not overwrite an existing file, so the old settings are removed first.
    QFile::remove(programDir + "/cardsetup.ini");
    if (!QFile::copy(QStringLiteral(SAMPLE_INI), programDir + "/cardsetup.ini"))
        return fail("cannot copy the sample settings");
    // Removes pictures left in the program folder by an earlier run, so each run starts without
    // them.
    for (const char *name : {"kValid.bmp", "kValidR.bmp", "erasing_custom.bmp", "erasing_custom_r.bmp"})
        QFile::remove(programDir + "/" + name);

    Widget window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return fail("window not shown");

    // One picture per mask, chosen and confirmed through the dialogs.
    const struct {
        const char *button;
        int width;
        int height;
        int border;
    } masks[] = {{"pushButtonzm", 656, 1016, 30}, {"pushButtonbm", 1016, 656, 60},
                 {"pushButtonzm1", 656, 1016, 120}, {"pushButtonbm1", 1016, 656, 200}};
    ModalDriver driver;
    for (const auto &m : masks) {
        const QString path = files.filePath(QString::fromLatin1(m.button) + ".bmp");
        if (!writeMaskPicture(path, m.width, m.height, 1, m.border))
            return fail("cannot write a picture");
        // The answers are queued before the click because the click opens a modal dialog and
        // blocks in its event loop, where the driver's timer answers it. Two answers are queued:
        // the file dialog, then Yes in the message box that follows.
        driver.chooseFile(path).press(QMessageBox::Yes);
        if (!click(window, m.button))
            return fail("no mask button");
    }
    const QString fw = files.filePath("printer-firmware.mot");
    QFile fwFile(fw);
    // 1000 bytes of 'x' are written; a short or failed write counts as failure.
    if (!fwFile.open(QIODevice::WriteOnly) || fwFile.write(QByteArray(1000, 'x')) != 1000)
        return fail("cannot write the firmware file");
    fwFile.close();
    driver.chooseFile(fw);
    if (!click(window, "detectbutton"))
        return fail("no firmware button");
    // No answer left and none missing means every dialog came exactly as queued.
    if (driver.left() != 0 || driver.unanswered != 0)
        return fail("the dialogs did not go as expected");

    QDir().mkpath(out);
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    const char *const names[] = {"1-black-area.png", "2-erase-area.png", "3-firmware.png", "4-about.png"};
    // The names follow the first four tabs, and at most four are saved. The 100 ms wait lets the
    // page paint before it is grabbed.
    for (int i = 0; i < tabs->count() && i < 4; ++i) {
        tabs->setCurrentIndex(i);
        QTest::qWait(100);
        const QString file = out + "/" + names[i];
        if (!window.grab().save(file))
            return fail("cannot save a screenshot");
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
