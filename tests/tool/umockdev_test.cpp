// The window on the real libusb, with two printers simulated under umockdev:
// the listing finds both, names them from their Device IDs (one stalls the
// request), and a small firmware file goes out in the bulk transfers that the
// simulated printer expects, under one claim of interface 0.
#include "modaldriver.h"
#include "simulatedprinters.h"
#include "vendorids.h"
#include "widget.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestUmockdev : public QObject
{
    Q_OBJECT

private:
    SimulatedPrinters sim;
    QTemporaryDir files;
    QByteArray firmware;
    uint16_t secondVendor = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        qputenv("XDG_CONFIG_HOME", files.filePath("config").toUtf8());
        QFile::remove(QCoreApplication::applicationDirPath() + "/cardsetup.ini");

        firmware.resize(5000);
        for (int i = 0; i < firmware.size(); ++i)
            firmware[i] = char(i * 13 + 5);
        const QByteArray payload = QByteArray::fromHex("1c7746009813000046575550") + QByteArray(12, 0) + firmware;

        // The second printer prefers a vendor ID with a leading zero.
        const std::vector<uint16_t> ids = acceptedVendorIds();
        secondVendor = ids.size() > 1 ? ids[1] : ids[0];
        for (uint16_t id : ids) {
            if (id < 0x1000)
                secondVendor = id;
        }
        SimulatedPrinter first;
        first.vendorId = ids[0];
        first.productId = 0x0c01;
        first.deviceId = "MFG:M1;MDL:K2;CMD:X;";
        first.expectedOut = {payload.left(4096).toStdString(), payload.mid(4096).toStdString()};
        SimulatedPrinter second;
        second.vendorId = secondVendor;
        second.productId = 0x0042;
        QString error;
        QVERIFY2(sim.start({first, second}, &error), qPrintable(error));
    }

    void listsAndUploads()
    {
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QListWidget *list = window.findChild<QListWidget *>("printerList");
        QCOMPARE(list->count(), 0);

        // No settings file: the firmware page is the first; the notes page
        // and back list the printers.
        QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 0);
        const QString named = QString("M1 K2_%1:c01").arg(acceptedVendorIds()[0], 0, 16);
        const QString unnamed = QString(" _%1:42").arg(secondVendor, 0, 16);
        QStringList labels = {list->item(0)->text(), list->item(1)->text()};
        labels.sort();
        QCOMPARE(labels, QStringList({unnamed, named}));
        // The operator picks the printer that expects the firmware.
        list->setCurrentItem(list->findItems(named, Qt::MatchExactly).value(0));

        const QString path = files.filePath("fw.mot");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(firmware);
        f.close();

        ModalDriver driver;
        driver.chooseFile(path).press(QMessageBox::Ok);
        QTest::mouseClick(window.findChild<QPushButton *>("detectbutton"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton *>("doFWUpdate"), Qt::LeftButton);
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.seen[1].title, QString::fromUtf8("完成"));

        const SimulatedPrinter p = sim.printer(0);
        QCOMPARE(p.receivedOut.size(), size_t(2));
        QCOMPARE(p.mismatches, 0);
        QCOMPARE(p.claims, 1);
        QCOMPARE(p.releases, 1);
        QVERIFY(sim.printer(1).receivedOut.empty());
    }
};

QTEST_MAIN(TestUmockdev)
#include "umockdev_test.moc"
