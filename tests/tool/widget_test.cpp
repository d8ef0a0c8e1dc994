// The tool's window under a real X server, driven by object name: the pages
// that the settings file lays out, the mask pages and the firmware page. The
// USB calls go to the fake of libusb.
#include "fakeusb.h"
#include "modaldriver.h"
#include "testimages.h"
#include "vendorids.h"
#include "widget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

// %1 is the title and %2 and %3 are the two scales. %4 to %7 are the black front, black back,
// erase front and erase back flags. MAXL and MINL give the 1016 x 656 size that the mask checks
// and notes use.
const char kIni[] = "[CONFIG_PRINTER]\nTITLE=%1\nMAXL=1016\nMINL=656\nSCALE_X=%2\nSCALE_Y=%3\n"
                    "BlackFront=%4\nBlackBack=%5\nEraseFront=%6\nEraseBack=%7\n";
// The mask files the window keeps in the program folder. init removes them, or a folder by the
// same name, before each test.
const QStringList kMaskFiles = {"kValid.bmp", "kValidR.bmp", "erasing_custom.bmp", "erasing_custom_r.bmp"};

// Texts the window shows, compared exactly: the tab titles, the dialog titles and the refusal
// messages.
const QString kBlackTab = QString::fromUtf8("黑色有效区域");
const QString kEraseTab = QString::fromUtf8("擦写区域");
const QString kFirmwareTab = QString::fromUtf8("固件升级");
const QString kAboutTab = QString::fromUtf8("关于");
const QString kNotice = QString::fromUtf8("注意");
const QString kNotMono = QString::fromUtf8("图片不是单色图或者不是bmp格式,请重新选择确认");
const QString kWrongSize = QString::fromUtf8("图片尺寸不符合\"1016x656\"或者\"656x1016\"");
const QString kSendError = QString::fromUtf8("发送数据到打印机出错, \r\n请检查打印机状态!");
const QString kBadFirmware = QString::fromUtf8("固件文件为空或无法读取,请重新选择!");

// The layout of one mask page for a pair of flags.
enum Side { None, FrontOnly, BackOnly, Both };

uint16_t acceptedVendor()
{
    return acceptedVendorIds().front();
}

FakeDevice printer()
{
    FakeDevice d;
    d.vendorId = acceptedVendor();
    d.productId = 0x0c01;
    // The explicit length keeps the leading zero byte, which would end a plain C string. The
    // prefix 0x00 0x16 counts 22 bytes, so the label becomes "M1 K2_<vid>:c01".
    d.deviceId = std::string("\x00\x16MFG:M1;MDL:K2;CMD:X;", 22);
    d.deviceIdResult = 22;
    return d;
}

QPixmap shown(const QLabel *label)
{
    // The pixmap comes back as a value, and it is null while the label shows none.
    return label->pixmap(Qt::ReturnByValue);
}

QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    // Byte values that vary with position, so a piece sent twice, dropped or shifted changes the
    // bytes compared in firmwareUpload. For example, i = 1 gives 7 and i = 251 gives 1758 & 0xff =
    // 222.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

} // namespace

class TestWidget : public QObject
{
    Q_OBJECT

private:
    // The window reads cardsetup.ini from here and stores the mask files here.
    QString programDir;
    QTemporaryDir files;   // pictures and firmware files the operator chooses
    // Held so that cleanup can destroy the window before the fake is reset.
    std::unique_ptr<Widget> window;

    void writeIni(int bf, int bb, int ef, int eb, const QString &scale = "3.2",
                  const QString &title = "Setup")
    {
        QFile ini(programDir + "/cardsetup.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The three-argument arg fills %1 to %3 in one pass. Each later arg then fills the lowest
        // remaining marker, %4 first.
        ini.write(QString::fromLatin1(kIni).arg(title, scale, scale).arg(bf).arg(bb).arg(ef).arg(eb).toUtf8());
    }

    Widget *open()
    {
        // reset destroys any window left by an earlier call before the new one is used.
        window.reset(new Widget);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return window.get();
    }

    template <class T> T *child(const char *name)
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        // A missing object name ends the whole run at once, and nothing dereferences a null
        // pointer.
        if (w == nullptr)
            qFatal("no widget %s", name);
        return w;
    }

    QStringList tabTexts()
    {
        QTabWidget *tabs = child<QTabWidget>("tabWidget");
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }

    // Clicks a button as the operator does: on its page, with the mouse.
    void click(const char *name)
    {
        QPushButton *button = child<QPushButton>(name);
        QTabWidget *tabs = child<QTabWidget>("tabWidget");
        // Switching to the button's own page first lets page-switch effects, such as the listing
        // of printers, happen as they do for an operator.
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(button))
                tabs->setCurrentIndex(i);
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString picture(const QString &name, int w, int h, int bpp = 1)
    {
        const QString path = files.filePath(name);
        // The default border, 40, gives a picture that differs from the border-100 pictures some
        // tests store first.
        if (!writeMaskPicture(path, w, h, bpp))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString firmware(const QByteArray &data)
    {
        // Always the same file name, so a second call overwrites the first firmware file.
        const QString path = files.filePath("fw.mot");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write firmware");
        return path;
    }

    QStringList leftovers()
    {
        // Files in the program folder named like a mask with a further suffix, hidden ones
        // included. The save tests require that none remain.
        return QDir(programDir).entryList({"*.bmp.*"}, QDir::Files | QDir::Hidden);
    }

    void checkPage(Side side, const char *frontButton, const char *backButton, const char *frontPreview,
                   const char *backPreview, const char *note)
    {
        QPushButton *fb = child<QPushButton>(frontButton);
        QPushButton *bb = child<QPushButton>(backButton);
        QLabel *fp = child<QLabel>(frontPreview);
        QLabel *bp = child<QLabel>(backPreview);
        QLabel *n = child<QLabel>(note);
        // Each shown side takes 330 pixels from y = 10, and the note goes below the last side: 340
        // for one side, 670 for two. None checks nothing, because a hidden page's layout is not
        // compared.
        switch (side) {
        case None:
            break;
        case FrontOnly:
            QVERIFY(!fb->isHidden() && !fp->isHidden());
            QVERIFY(bb->isHidden() && bp->isHidden());
            QCOMPARE(fb->pos(), QPoint(0, 10));
            QCOMPARE(fp->pos(), QPoint(110, 10));
            QCOMPARE(n->pos(), QPoint(0, 340));
            break;
        case BackOnly:
            QVERIFY(fb->isHidden() && fp->isHidden());
            QVERIFY(!bb->isHidden() && !bp->isHidden());
            QCOMPARE(bb->pos(), QPoint(0, 10));
            QCOMPARE(bp->pos(), QPoint(110, 10));
            QCOMPARE(n->pos(), QPoint(0, 340));
            break;
        case Both:
            QVERIFY(!fb->isHidden() && !fp->isHidden() && !bb->isHidden() && !bp->isHidden());
            QCOMPARE(fb->pos(), QPoint(0, 10));
            QCOMPARE(fp->pos(), QPoint(110, 10));
            QCOMPARE(bb->pos(), QPoint(0, 340));
            QCOMPARE(bp->pos(), QPoint(110, 340));
            QCOMPARE(n->pos(), QPoint(0, 670));
            break;
        }
    }

private slots:
    void initTestCase()
    {
        programDir = QCoreApplication::applicationDirPath();
        QVERIFY(files.isValid());
        // Anything written under the user's configuration folder lands in the temporary directory
        // instead.
        qputenv("XDG_CONFIG_HOME", files.filePath("config").toUtf8());
        // A fixed umask keeps the 0644 check in confirmStoresMask independent of the environment
        // the tests run in.
        umask(022);
    }

    void init()
    {
        resetFakeUsb();
        QFile::remove(programDir + "/cardsetup.ini");
        for (const QString &name : kMaskFiles) {
            QFile::remove(programDir + "/" + name);
            // Removes the folder that failedSaveKeepsOldState puts in place of kValid.bmp. For a
            // plain file, rmdir just fails.
            QDir(programDir).rmdir(name);
        }
    }

    void cleanup()
    {
        // The window, and with it its USB handles, goes before the fake's counters are cleared.
        window.reset();
        resetFakeUsb();
    }

    void layouts_data()
    {
        QTest::addColumn<QVector<int>>("flags");
        QTest::addColumn<int>("black");
        QTest::addColumn<int>("erase");
        // Indexed [front][back]: neither side gives None, back only gives BackOnly, front only
        // gives FrontOnly, and both give Both.
        const Side pair[2][2] = {{None, BackOnly}, {FrontOnly, Both}};
        for (int i = 0; i < 16; ++i) {
            // The four bits of i are the black front, black back, erase front and erase back
            // flags. For example, i = 6 is "0110": BackOnly for black and FrontOnly for erase.
            const QVector<int> f = {i >> 3 & 1, i >> 2 & 1, i >> 1 & 1, i & 1};
            QTest::addRow("%d%d%d%d", f[0], f[1], f[2], f[3]) << f << int(pair[f[0]][f[1]]) << int(pair[f[2]][f[3]]);
        }
        // A flag of 2 is not read as 1 for a front side. A back flag of 2 counts only next to a
        // front flag of 1.
        QTest::newRow("front 2 is no page") << QVector<int>{2, 0, 0, 0} << int(None) << int(None);
        QTest::newRow("back 2 with front 1 is two-sided") << QVector<int>{1, 2, 0, 0} << int(Both) << int(None);
        QTest::newRow("erase back 2 alone is no page") << QVector<int>{0, 0, 0, 2} << int(None) << int(None);
    }

    void layouts()
    {
        QFETCH(QVector<int>, flags);
        QFETCH(int, black);
        QFETCH(int, erase);
        writeIni(flags[0], flags[1], flags[2], flags[3]);
        open();

        // Mask pages come first, black before erase, then the firmware and about pages.
        QStringList expected;
        if (black != None)
            expected << kBlackTab;
        if (erase != None)
            expected << kEraseTab;
        expected << kFirmwareTab << kAboutTab;
        QCOMPARE(tabTexts(), expected);
        QTabWidget *tabs = child<QTabWidget>("tabWidget");
        QCOMPARE(tabs->currentIndex(), 0);
        // A two-sided page needs the tall tab widget. The window itself stays fixed at 465 x 790
        // whatever the layout.
        QCOMPARE(tabs->size(), (black == Both || erase == Both) ? QSize(445, 769) : QSize(445, 434));
        QCOMPARE(window->size(), QSize(465, 790));
        QCOMPARE(window->minimumSize(), QSize(465, 790));
        QCOMPARE(window->maximumSize(), QSize(465, 790));
        checkPage(Side(black), "pushButtonzm", "pushButtonbm", "label1", "label2", "labelzy");
        checkPage(Side(erase), "pushButtonzm1", "pushButtonbm1", "label3", "label4", "labelzy2");
        QVERIFY(child<QTextEdit>("textEdit")->isReadOnly());
        // Opening the window must not list printers.
        QCOMPARE(fakeUsb().lists, 0);
    }

    // The settings that cmake --install puts into each model's folder give
    // the window that model's title, mask size and pages.
    void modelSettings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("minl");
        QTest::addColumn<int>("black");
        QTest::addColumn<int>("erase");
        // Five models have a two-sided black page and no erase page. Morlen has a front-only erase
        // page and 648 as its short side. Quessa has all four sides.
        for (const char *model : {"Tavik", "Zandor", "Pelvar", "Brival", "Ulvana"})
            QTest::newRow(model) << model << 656 << int(Both) << int(None);
        QTest::newRow("Morlen") << "Morlen" << 648 << int(None) << int(FrontOnly);
        QTest::newRow("Quessa") << "Quessa" << 656 << int(Both) << int(Both);
    }

    void modelSettings()
    {
        QFETCH(QString, model);
        QFETCH(int, minl);
        QFETCH(int, black);
        QFETCH(int, erase);
        // The settings for each model lie in a folder named after the model in lower case.
        QVERIFY(QFile::copy(QStringLiteral(SETTINGS_DIR "/") + model.toLower() + "/cardsetup.ini",
                            programDir + "/cardsetup.ini"));
        open();
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Velmar %1 证卡打印机设置").arg(model));
        QStringList expected;
        if (black != None)
            expected << kBlackTab;
        if (erase != None)
            expected << kEraseTab;
        QCOMPARE(tabTexts(), expected << kFirmwareTab << kAboutTab);
        checkPage(Side(black), "pushButtonzm", "pushButtonbm", "label1", "label2", "labelzy");
        checkPage(Side(erase), "pushButtonzm1", "pushButtonbm1", "label3", "label4", "labelzy2");
        const QString size = QString("\"1016x%1\"或者\"%1x1016\"").arg(minl);
        // The note checked is on the first mask page shown, and its size text uses that model's
        // MINL.
        QVERIFY(child<QLabel>(black != None ? "labelzy" : "labelzy2")->text().contains(size));
    }

    void withoutSettingsFile()
    {
        open();
        QCOMPARE(tabTexts(), QStringList({kFirmwareTab, kAboutTab}));
        QCOMPARE(window->windowTitle(), QString());
        // With no settings file, both sizes read as 0, so the note names a "0x0" picture.
        QVERIFY(child<QLabel>("labelzy")->text().contains("\"0x0\""));
        QCOMPARE(fakeUsb().lists, 0);
    }

    void titleNotesAndAboutText()
    {
        writeIni(1, 1, 1, 1, "3.2", QString::fromUtf8("制卡设置"));
        open();
        QCOMPARE(window->windowTitle(), QString::fromUtf8("制卡设置"));
        QCOMPARE(child<QLabel>("labelzy")->text(),
                 QString::fromUtf8("注意:该图片黑色部分是有效打印区域\n且图片为\"1016x656\"或者\"656x1016\"大小的bmp图片"));
        QCOMPARE(child<QLabel>("labelzy2")->text(),
                 QString::fromUtf8("注意:该图片黑色部分是擦写区域\n且图片为\"1016x656\"或者\"656x1016\"大小的bmp图片"));
        const QString about = child<QTextEdit>("textEdit")->toPlainText();
        QVERIFY(about.contains(QString::fromUtf8("动态链接")));
        QVERIFY(about.contains("GNU LESSER GENERAL PUBLIC LICENSE"));
        QVERIFY(about.contains("GNU GENERAL PUBLIC LICENSE"));
        QVERIFY(about.contains("END OF TERMS AND CONDITIONS"));
    }

    void printersListedOnlyOnPageSwitch()
    {
        fakeUsb().devices = {printer()};
        writeIni(1, 1, 1, 1);
        open();
        QListWidget *list = child<QListWidget>("printerList");
        QTabWidget *tabs = child<QTabWidget>("tabWidget");
        QCOMPARE(fakeUsb().lists, 0);
        QCOMPARE(list->count(), 0);
        // The progress bar is shown until the first listing and hidden by it.
        QVERIFY(!child<QProgressBar>("fwUpdateProcessBar")->isHidden());

        // With all four flags set, the pages are black (0), erase (1), firmware (2) and about (3).
        tabs->setCurrentIndex(2);
        QCOMPARE(fakeUsb().lists, 1);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("M1 K2_%1:c01").arg(acceptedVendor(), 0, 16));
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(child<QProgressBar>("fwUpdateProcessBar")->isHidden());

        tabs->setCurrentIndex(1);
        // Going back to the erase page does not list again, and going on to the about page does.
        // One open handle after two listings means the second listing replaced the first handle.
        QCOMPARE(fakeUsb().lists, 1);
        tabs->setCurrentIndex(3);
        QCOMPARE(fakeUsb().lists, 2);
        QCOMPARE(fakeUsb().openHandles, 1);
    }

    void firmwarePageFirstListsOnButton()
    {
        fakeUsb().devices = {printer()};
        open();
        // With no settings file, the firmware page opens first, so no page switch lists the
        // printers and the button has to.
        QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 0);
        QCOMPARE(fakeUsb().lists, 0);
        click("enumPrintersButton");
        QCOMPARE(fakeUsb().lists, 1);
        QCOMPARE(child<QListWidget>("printerList")->count(), 1);
        // A reduced tab widget grows to its maximum on a switch to these pages.
        child<QTabWidget>("tabWidget")->setCurrentIndex(1);
        QCOMPARE(child<QTabWidget>("tabWidget")->size(), QSize(450, 770));
    }

    // Pictures that are refused, and one that is declined at the question.
    void maskCheck_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("24-bit BMP") << "24bit" << kNotMono;
        QTest::newRow("PNG named .bmp") << "png" << kNotMono;
        QTest::newRow("not a picture") << "text" << kNotMono;
        QTest::newRow("named pipe") << "fifo" << kNotMono;
        QTest::newRow("1016 x 657") << "657" << kWrongSize;
        QTest::newRow("header claims a huge picture") << "huge" << kWrongSize;
        QTest::newRow("656 x 1016, declined") << "portrait" << QString();
    }

    void maskCheck()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        writeIni(1, 1, 1, 1);
        open();
        QString path = files.filePath("chosen.bmp");
        if (kind == "24bit") {
            picture("chosen.bmp", 1016, 656, 24);
        } else if (kind == "png") {
            QVERIFY(writePngPicture(path, 1016, 656));
        } else if (kind == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BM not really");
        } else if (kind == "fifo") {
            // Opening a pipe without a writer would wait for ever.
            path = files.filePath("pipe.bmp");
            QFile::remove(path);
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "657") {
            picture("chosen.bmp", 1016, 657);
        } else if (kind == "huge") {
            // 1016 x 656 pixels behind a header that claims 200000 x 100000.
            picture("chosen.bmp", 1016, 656);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint32 size[2] = {200000, 100000};
            QVERIFY(f.seek(18));
            QCOMPARE(f.write(reinterpret_cast<const char *>(size), sizeof(size)), qint64(sizeof(size)));
        } else {
            picture("chosen.bmp", 656, 1016);
        }

        ModalDriver driver;
        // A refused picture gets Ok on its error box. The declined one gets No on the question.
        driver.chooseFile(path).press(refusal.isEmpty() ? QMessageBox::No : QMessageBox::Ok);
        click("pushButtonbm");

        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.unanswered, 0);
        // The first dialog is always the file dialog, with the "all" filter first and the bmp one
        // second.
        QCOMPARE(driver.seen[0].kind, QString("QFileDialog"));
        QCOMPARE(driver.seen[0].title, QString::fromUtf8("选择图片"));
        QCOMPARE(driver.seen[0].filters, QStringList({QString::fromUtf8("所有(*)"), "bmp(*.bmp)"}));
        const SeenDialog &box = driver.seen[1];
        // The question box has no parent and two buttons. A refusal box is critical, parented and
        // has one button.
        if (refusal.isEmpty()) {
            QCOMPARE(box.icon, QMessageBox::NoIcon);
            QCOMPARE(box.title, QString::fromUtf8("提示"));
            QCOMPARE(box.text, QString::fromUtf8("是否选择此图片？"));
            QVERIFY(box.buttons.contains(QString::fromUtf8("确认")));
            QVERIFY(box.buttons.contains(QString::fromUtf8("取消")));
            QCOMPARE(box.buttons.size(), 2);
            QVERIFY(!box.hasParent);
        } else {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.title, kNotice);
            QCOMPARE(box.text, refusal);
            QCOMPARE(box.buttons.size(), 1);
            QVERIFY(box.hasParent);
        }
        // Whatever the outcome, no back mask is stored, the preview stays empty with its box
        // frame, and no bitmap is held.
        QVERIFY(!QFile::exists(programDir + "/kValidR.bmp"));
        QLabel *preview = child<QLabel>("label2");
        QVERIFY(shown(preview).isNull());
        QCOMPARE(preview->frameShape(), QFrame::Box);
        QVERIFY(window->bitmap == nullptr);
    }

    void confirmStoresMask_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("replaces");
        // Rows cover all four buttons and both orientations. In the replacing rows, an older file
        // already lies in the target's place.
        QTest::newRow("valid front, landscape") << QByteArray("pushButtonzm") << "kValid.bmp"
                                                << QByteArray("label1") << QSize(1016, 656) << false;
        QTest::newRow("valid back, portrait, replacing") << QByteArray("pushButtonbm") << "kValidR.bmp"
                                                         << QByteArray("label2") << QSize(656, 1016) << true;
        QTest::newRow("erase front, portrait") << QByteArray("pushButtonzm1") << "erasing_custom.bmp"
                                               << QByteArray("label3") << QSize(656, 1016) << false;
        QTest::newRow("erase back, landscape, replacing") << QByteArray("pushButtonbm1") << "erasing_custom_r.bmp"
                                                          << QByteArray("label4") << QSize(1016, 656) << true;
    }

    void confirmStoresMask()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, file);
        QFETCH(QByteArray, preview);
        QFETCH(QSize, size);
        QFETCH(bool, replaces);
        const QString target = programDir + "/" + file;
        if (replaces)
            QVERIFY(writeMaskPicture(target, size.height(), size.width(), 1, 100));
        writeIni(1, 1, 1, 1);
        open();
        const QString chosen = picture("mask.bmp", size.width(), size.height());

        ModalDriver driver;
        driver.chooseFile(chosen).press(QMessageBox::Yes);
        click(button.constData());
        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.unanswered, 0);

        // The stored file must hold the chosen picture's pixels, not the older ones.
        QVERIFY(sameBitmap(chosen, target));
        // Readable by the filter, which runs as another user.
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        QVERIFY(leftovers().isEmpty());
        QLabel *label = child<QLabel>(preview.constData());
        QVERIFY(!shown(label).isNull());
        // Divided by 3.2 with the aspect kept: Qt rounds the free side down.
        QCOMPARE(shown(label).size(), size.width() > size.height() ? QSize(317, 205) : QSize(204, 317));
        QCOMPARE(label->frameShape(), QFrame::NoFrame);
        // A stored mask clears the remembered path and holds no bitmap afterwards.
        QVERIFY(window->imagePath.isEmpty());
        QVERIFY(window->bitmap == nullptr);
    }

    void declineKeepsStoredMask()
    {
        const QString target = programDir + "/kValid.bmp";
        QVERIFY(writeMaskPicture(target, 1016, 656, 1, 100));
        // A copy taken before the window opens shows whether the stored mask is touched.
        const QString stored = files.filePath("stored.bmp");
        QVERIFY(QFile::copy(target, stored));
        writeIni(1, 0, 0, 0);
        open();
        QLabel *label = child<QLabel>("label1");
        // The stored mask is previewed at start, and declining must keep that preview.
        QCOMPARE(shown(label).size(), QSize(317, 205));

        ModalDriver driver;
        driver.chooseFile(picture("other.bmp", 656, 1016)).press(QMessageBox::No);
        click("pushButtonzm");
        QCOMPARE(driver.seen.size(), 2);
        QVERIFY(sameBitmap(stored, target));
        QCOMPARE(shown(label).size(), QSize(317, 205));
    }

    void dialogStartsAtRefusedPictureNotSavedOne()
    {
        writeIni(1, 0, 0, 0);
        open();
        const QString wrong = picture("wrong.bmp", 1016, 600);
        const QString right = picture("right.bmp", 1016, 656);
        ModalDriver driver;
        // The first picture is refused for its 600-pixel height. The second is accepted with Yes.
        driver.chooseFile(wrong).press(QMessageBox::Ok).chooseFile(right).press(QMessageBox::Yes);
        click("pushButtonzm");
        // A refused path is kept, so the next dialog starts there.
        QCOMPARE(window->imagePath, wrong);
        click("pushButtonzm");
        QCOMPARE(driver.seen.size(), 4);
        // The third dialog, not the fourth, is the second file dialog, and it preselects the
        // refused picture.
        QCOMPARE(driver.seen[2].selected, QStringList({wrong}));
        QVERIFY(window->imagePath.isEmpty());

        // An empty choice cancels the dialog, so no question follows and the path stays empty.
        driver.chooseFile(QString());
        click("pushButtonzm");
        QCOMPARE(driver.seen.size(), 5);
        QCOMPARE(driver.unanswered, 0);
        QVERIFY(window->imagePath.isEmpty());
    }

    void failedSaveKeepsOldState()
    {
        // A folder in the mask file's place makes the final rename fail, even
        // for a user who may write anywhere.
        QVERIFY(QDir(programDir).mkdir("kValid.bmp"));
        writeIni(1, 1, 0, 0);
        open();
        ModalDriver driver;
        // The error box about the failed save is the third dialog and gets Ok.
        driver.chooseFile(picture("mask.bmp", 1016, 656)).press(QMessageBox::Yes).press(QMessageBox::Ok);
        click("pushButtonzm");
        QCOMPARE(driver.seen.size(), 3);
        QCOMPARE(driver.seen[2].icon, QMessageBox::Critical);
        QCOMPARE(driver.seen[2].title, kNotice);
        QCOMPARE(driver.seen[2].text, QString::fromUtf8("保存图片失败,请检查程序文件夹的写入权限!"));
        // The folder stays in place, and no temporary file is left next to it.
        QVERIFY(QFileInfo(programDir + "/kValid.bmp").isDir());
        QVERIFY(leftovers().isEmpty());
        QLabel *label = child<QLabel>("label1");
        QVERIFY(shown(label).isNull());
        QCOMPARE(label->frameShape(), QFrame::Box);
        QVERIFY(window->bitmap == nullptr);
    }

    void withoutProgramFolderNothingIsSaved()
    {
        // A save with no program folder would land at /kValid.bmp, so the file must not exist
        // before the test.
        QVERIFY(!QFile::exists("/kValid.bmp"));
        writeIni(1, 0, 0, 0);
        open();
        // An empty program folder must refuse the save before any file is written.
        window->appDir.clear();
        ModalDriver driver;
        driver.chooseFile(picture("mask.bmp", 1016, 656)).press(QMessageBox::Yes).press(QMessageBox::Ok);
        click("pushButtonzm");
        QCOMPARE(driver.seen.size(), 3);
        QCOMPARE(driver.seen[2].title, kNotice);
        QCOMPARE(driver.seen[2].text, QString::fromUtf8("无法确定程序所在的文件夹,不能保存图片!"));
        QVERIFY(!QFile::exists("/kValid.bmp"));
        QVERIFY(window->bitmap == nullptr);
    }

    void storedMasksPreviewedAtStart()
    {
        QVERIFY(writeMaskPicture(programDir + "/kValid.bmp", 656, 1016));
        QVERIFY(writeMaskPicture(programDir + "/kValidR.bmp", 1016, 656));
        QVERIFY(writeMaskPicture(programDir + "/erasing_custom.bmp", 1000, 656));
        // Only the erase front page is shown, yet the black previews are still filled from the
        // stored files.
        writeIni(0, 0, 1, 0);
        open();
        QCOMPARE(shown(child<QLabel>("label1")).size(), QSize(204, 317));
        QCOMPARE(shown(child<QLabel>("label2")).size(), QSize(317, 205));
        QLabel *wrongSize = child<QLabel>("label3");
        QVERIFY(shown(wrongSize).isNull());
        // A stored picture of the wrong size gets the Panel frame. This differs from the Box frame
        // used when no mask was chosen.
        QCOMPARE(wrongSize->frameShape(), QFrame::Panel);
    }

    void unusableScaleShowsNoPreview_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::newRow("zero") << "0";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("nan") << "nan";
        QTest::newRow("negative") << "-3.2";
        QTest::newRow("infinitely large quotient") << "1e-40";
    }

    void unusableScaleShowsNoPreview()
    {
        QFETCH(QString, scale);
        QVERIFY(writeMaskPicture(programDir + "/kValid.bmp", 1016, 656));
        writeIni(1, 0, 0, 0, scale);
        open();
        QLabel *label = child<QLabel>("label1");
        QVERIFY(shown(label).isNull());

        ModalDriver driver;
        driver.chooseFile(picture("mask.bmp", 656, 1016)).press(QMessageBox::Yes);
        click("pushButtonzm");
        // The accepted picture's question is answered, but with an unusable scale no preview
        // appears, neither at start nor after the choice.
        QCOMPARE(driver.seen.size(), 2);
        QVERIFY(shown(label).isNull());
    }

    void firmwareUpload_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<bool>("root");
        QTest::addColumn<QVector<int>>("pieces");
        QTest::addColumn<QVector<int>>("bar");   // before each piece
        QTest::addColumn<QByteArray>("head");
        // Pieces hold at most 4096 bytes. ROOT mode sends the file alone. Normal mode first sends
        // a 24-byte head, 12 given bytes and 12 zeros, so 10000 bytes become 10024: 4096, 4096 and
        // 1832. One byte becomes a single 25-byte piece.
        QTest::newRow("10000 bytes, ROOT mode") << 10000 << true << QVector<int>{4096, 4096, 1808}
                                                << QVector<int>{0, 0, 40} << QByteArray();
        QTest::newRow("10000 bytes, normal mode") << 10000 << false << QVector<int>{4096, 4096, 1832}
                                                  << QVector<int>{0, 0, 40}
                                                  << QByteArray::fromHex("1c7746002027000046575550") + QByteArray(12, 0);
        QTest::newRow("5000 bytes, normal mode") << 5000 << false << QVector<int>{4096, 928}
                                                 << QVector<int>{0, 0}
                                                 << QByteArray::fromHex("1c7746009813000046575550") + QByteArray(12, 0);
        QTest::newRow("4096 bytes, ROOT mode") << 4096 << true << QVector<int>{4096} << QVector<int>{0}
                                               << QByteArray();
        QTest::newRow("1 byte, normal mode") << 1 << false << QVector<int>{25} << QVector<int>{0}
                                             << QByteArray::fromHex("1c7746001100000046575550") + QByteArray(12, 0);
    }

    void firmwareUpload()
    {
        QFETCH(int, fileSize);
        QFETCH(bool, root);
        QFETCH(QVector<int>, pieces);
        QFETCH(QVector<int>, bar);
        QFETCH(QByteArray, head);
        fakeUsb().devices = {printer()};
        open();
        QProgressBar *progress = child<QProgressBar>("fwUpdateProcessBar");
        QVector<int> seenBar;
        // Called by the fake before each bulk transfer. It records the bar's value, or -1 while
        // the bar is hidden.
        fakeUsb().onBulk = [&](const FakeDevice &) {
            seenBar << (progress->isVisible() ? progress->value() : -1);
        };
        const QByteArray data = pattern(fileSize);
        const QString path = firmware(data);

        click("enumPrintersButton");
        ModalDriver driver;
        driver.chooseFile(path);
        click("detectbutton");
        QCOMPARE(child<QLineEdit>("curPrintFWFile")->text(), path);
        QCOMPARE(driver.seen[0].title, QString::fromUtf8("选择打印机固件"));
        QCOMPARE(driver.seen[0].filters, QStringList({QString::fromUtf8("所有(*)"), "FW(*.mot)"}));
        if (root)
            QTest::mouseClick(child<QRadioButton>("nonStdFWUpdate"), Qt::LeftButton);
        // The standard (normal) mode is checked unless the ROOT button was clicked.
        QCOMPARE(child<QRadioButton>("stdFWUpdate")->isChecked(), !root);

        int barAtBox = -1;
        bool barShownAtBox = false;
        // Runs when the completion box appears. The bar must then be shown at 100, and it is
        // hidden only after Ok.
        driver.then([&](QWidget *box) {
            barAtBox = progress->value();
            barShownAtBox = progress->isVisible();
            static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        });
        click("doFWUpdate");

        QCOMPARE(driver.seen.size(), 2);
        const SeenDialog &done = driver.seen[1];
        QCOMPARE(done.icon, QMessageBox::Information);
        QCOMPARE(done.title, QString::fromUtf8("完成"));
        QCOMPARE(done.text, QString::fromUtf8("固件数据已经发送完毕, 请根据打印机面板进行后续操作!"));
        QCOMPARE(done.buttons.size(), 1);
        QVERIFY(!done.hasParent);
        QCOMPARE(barAtBox, 100);
        QVERIFY(barShownAtBox);
        QVERIFY(progress->isHidden());

        const FakeDevice &d = fakeUsb().devices[0];
        QVector<int> sizes;
        QByteArray sent;
        for (const std::string &piece : d.bulkData) {
            sizes << int(piece.size());
            sent += QByteArray(piece.data(), int(piece.size()));
        }
        QCOMPARE(sizes, pieces);
        // The pieces joined in order must equal the head followed by the whole file.
        QCOMPARE(sent, head + data);
        QCOMPARE(seenBar, bar);
        // One claim of interface 0 for the whole upload.
        std::vector<std::string> events = {"claim 0"};
        events.insert(events.end(), size_t(pieces.size()), "bulk");
        events.push_back("release 0");
        QVERIFY(d.events == events);
    }

    void failedPiece_data()
    {
        QTest::addColumn<QVector<int>>("results");   // per piece: 0 sent, 1 error, 2 short, 3 time-out
        QTest::addColumn<int>("claim");
        QTest::addColumn<bool>("noBulkOut");
        QTest::addColumn<int>("sentPieces");
        QTest::addColumn<int>("bar");
        QTest::newRow("second piece fails") << QVector<int>{0, 1} << 0 << false << 2 << 0;
        QTest::newRow("third piece short") << QVector<int>{0, 0, 2} << 0 << false << 3 << 40;
        QTest::newRow("first piece times out") << QVector<int>{3} << 0 << false << 1 << 0;
        QTest::newRow("claim refused") << QVector<int>{} << int(LIBUSB_ERROR_BUSY) << false << 0 << 0;
        QTest::newRow("no bulk OUT endpoint") << QVector<int>{} << 0 << true << 0 << 0;
    }

    void failedPiece()
    {
        QFETCH(QVector<int>, results);
        QFETCH(int, claim);
        QFETCH(bool, noBulkOut);
        QFETCH(int, sentPieces);
        QFETCH(int, bar);
        FakeDevice d = printer();
        d.claimResult = claim;
        if (noBulkOut)
            d.endpoints = {{0x82, LIBUSB_TRANSFER_TYPE_BULK}};
        // Indexed by the results column. A failure ends the upload, so no results are needed for
        // later pieces.
        const FakeBulk outcomes[] = {{0, -1}, {LIBUSB_ERROR_PIPE, 0}, {0, 100}, {LIBUSB_ERROR_TIMEOUT, 512}};
        for (int r : results)
            d.bulkResults.push_back(outcomes[r]);
        fakeUsb().devices = {d};
        open();
        click("enumPrintersButton");
        ModalDriver driver;
        driver.chooseFile(firmware(pattern(10000))).press(QMessageBox::Ok);
        click("detectbutton");
        QTest::mouseClick(child<QRadioButton>("nonStdFWUpdate"), Qt::LeftButton);
        click("doFWUpdate");

        QCOMPARE(driver.seen.size(), 2);
        QCOMPARE(driver.seen[1].icon, QMessageBox::Warning);
        QCOMPARE(driver.seen[1].title, QString::fromUtf8("错误"));
        QCOMPARE(driver.seen[1].text, kSendError);
        QVERIFY(!driver.seen[1].hasParent);
        const FakeDevice &after = fakeUsb().devices[0];
        // bulkData also holds the piece whose transfer failed, so "second piece fails" counts 2.
        QCOMPARE(int(after.bulkData.size()), sentPieces);
        if (!noBulkOut) {
            QCOMPARE(after.events.front(), std::string("claim 0"));
            // A refused claim is the last event, with no release after it. A granted claim is
            // always released.
            QCOMPARE(after.events.back(), claim == 0 ? std::string("release 0") : std::string("claim 0"));
        } else {
            QVERIFY(after.events.empty());
        }
        QProgressBar *progress = child<QProgressBar>("fwUpdateProcessBar");
        // After a failure, the bar stays shown at the value it had reached.
        QVERIFY(!progress->isHidden());
        QCOMPARE(progress->value(), bar);
    }

    void unreadableFirmwareIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty file") << "empty";
        QTest::newRow("file gone after choosing") << "gone";
        QTest::newRow("nothing chosen") << "none";
        QTest::newRow("named pipe") << "fifo";
    }

    void unreadableFirmwareIsRefused()
    {
        QFETCH(QString, kind);
        fakeUsb().devices = {printer()};
        open();
        click("enumPrintersButton");
        ModalDriver driver;
        if (kind != "none") {
            QString path;
            if (kind == "fifo") {
                // Reading a pipe would wait for a writer, and then for its end.
                path = files.filePath("fw.pipe");
                QFile::remove(path);
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                path = firmware(kind == "empty" ? QByteArray() : pattern(100));
            }
            driver.chooseFile(path);
            click("detectbutton");
            // The path is already chosen and shown, so reading the file fails only at upload time.
            if (kind == "gone")
                QVERIFY(QFile::remove(path));
        }
        // Every kind ends at the warning box, which gets Ok.
        driver.press(QMessageBox::Ok);
        click("doFWUpdate");
        QCOMPARE(driver.seen.last().icon, QMessageBox::Warning);
        QCOMPARE(driver.seen.last().title, QString::fromUtf8("错误"));
        QCOMPARE(driver.seen.last().text, kBadFirmware);
        // A refused file never reaches the printer: no claim, no transfer, and the bar stays at 0.
        QVERIFY(fakeUsb().devices[0].events.empty());
        QCOMPARE(child<QProgressBar>("fwUpdateProcessBar")->value(), 0);
    }

    void withoutPrinterUploadDoesNothing()
    {
        fakeUsb().devices = {printer()};
        // The changed vendor ID is not listed, so no printer is selected.
        fakeUsb().devices[0].vendorId = uint16_t(acceptedVendor() ^ 0x8000);
        open();
        click("enumPrintersButton");
        QCOMPARE(child<QListWidget>("printerList")->count(), 0);
        ModalDriver driver;
        driver.chooseFile(firmware(pattern(100)));
        click("detectbutton");
        click("doFWUpdate");
        // Only the file dialog appears, and the upload neither shows a box nor touches the device.
        QCOMPARE(driver.seen.size(), 1);
        QCOMPARE(driver.unanswered, 0);
        QVERIFY(fakeUsb().devices[0].events.empty());
    }

    void cancelledFirmwareDialogKeepsChosenFile()
    {
        fakeUsb().devices = {printer()};
        open();
        click("enumPrintersButton");
        const QByteArray data = pattern(300);
        const QString path = firmware(data);
        ModalDriver driver;
        // The second dialog is cancelled with an empty choice. It must start at the first file and
        // leave that file chosen.
        driver.chooseFile(path).chooseFile(QString()).press(QMessageBox::Ok);
        click("detectbutton");
        click("detectbutton");
        QCOMPARE(driver.seen[1].selected, QStringList({path}));
        QCOMPARE(child<QLineEdit>("curPrintFWFile")->text(), path);
        QTest::mouseClick(child<QRadioButton>("nonStdFWUpdate"), Qt::LeftButton);
        click("doFWUpdate");
        QCOMPARE(driver.seen.size(), 3);
        QCOMPARE(driver.seen[2].title, QString::fromUtf8("完成"));
        // 300 bytes in ROOT mode go out as one piece equal to the file.
        QCOMPARE(fakeUsb().devices[0].bulkData, std::vector<std::string>({data.toStdString()}));
    }

    void selectedRowChoosesPrinter()
    {
        FakeDevice second = printer();
        second.productId = 0x0c02;
        fakeUsb().devices = {printer(), second};
        open();
        click("enumPrintersButton");
        child<QListWidget>("printerList")->setCurrentRow(1);
        ModalDriver driver;
        driver.chooseFile(firmware(pattern(10))).press(QMessageBox::Ok);
        click("detectbutton");
        QTest::mouseClick(child<QRadioButton>("nonStdFWUpdate"), Qt::LeftButton);
        click("doFWUpdate");
        // The selected list row, not the first device, receives the firmware.
        QVERIFY(fakeUsb().devices[0].bulkData.empty());
        QCOMPARE(fakeUsb().devices[1].bulkData.size(), size_t(1));
    }
};

QTEST_MAIN(TestWidget)
#include "widget_test.moc"
