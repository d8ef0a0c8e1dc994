#include "widget.h"

#include "config.h"
#include "ui_widget.h"
#include "usb.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <climits>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// The notes page's text lives in a resource of this static library; naming
// its initialiser keeps the linker from dropping it.
static void initAboutResource()
{
    Q_INIT_RESOURCE(about);
}

namespace {

const int kPieceSize = 4096;
const int kFwHeadSize = 24;

const char kTabBlack[] = "黑色有效区域";
const char kTabErase[] = "擦写区域";
const char kTabFirmware[] = "固件升级";
const char kTabAbout[] = "关于";
const char kNoticeTitle[] = "注意";
const char kErrorTitle[] = "错误";

// Firmware upload head: a command head (FS, "w", "F", 0, the count of the
// bytes after the first eight) followed by "FWUP" and twelve zero bytes.
QByteArray firmwareHead(int fileSize)
{
    QByteArray head(kFwHeadSize, '\0');
    head[0] = '\x1c';
    head[1] = 'w';
    head[2] = 'F';
    head[3] = '\0';
    const quint32 count = quint32(fileSize) + (kFwHeadSize - 8);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = char((count >> (8 * i)) & 0xff);
    head.replace(8, 4, "FWUP", 4);
    return head;
}

// A chosen file that can be read to its end: a pipe or a device would block
// the window or never end.
bool isPlainFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The whole firmware file, or false when it cannot be read whole or is empty.
bool readFirmware(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!isPlainFile(path) || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    data = file.readAll();
    const bool whole = file.error() == QFileDevice::NoError && data.size() == size;
    file.close();
    return whole && !data.isEmpty();
}

// Writes the mask beside its target and renames it over the target, so that
// the filter never reads a half-written mask and a failed write keeps the old
// one. The file gets the usual mode for new files: the filter runs as another
// user and must be able to read it.
bool writeBmpReplacing(const QString &target, FIBITMAP *dib)
{
    const QByteArray targetName = target.toUtf8();
    QByteArray tempName = targetName + ".XXXXXX";
    const int fd = mkstemp(tempName.data());
    if (fd < 0)
        return false;
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && FreeImage_Save(FIF_BMP, dib, tempName.constData(), 0);
    ok = ok && std::rename(tempName.constData(), targetName.constData()) == 0;
    if (!ok)
        unlink(tempName.constData());
    return ok;
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent),
      imagePath(QStringLiteral(".")),
      imageFilter(QStringLiteral("所有(*);; bmp(*.bmp)")),
      iniGroup(QStringLiteral("CONFIG_PRINTER")),
      bitmap(nullptr),
      imgLong(0),
      imgShort(0),
      maxL(0),
      minL(0),
      scaleX(0.0f),
      scaleY(0.0f),
      usb(nullptr),
      ui(new Ui_Widget),
      kValidBmp(QStringLiteral("kValid.bmp")),
      kValidRBmp(QStringLiteral("kValidR.bmp")),
      eraseBmp(QStringLiteral("erasing_custom.bmp")),
      eraseRBmp(QStringLiteral("erasing_custom_r.bmp"))
{
    ui->setupUi(this);
    initAboutResource();
    QFile about(QStringLiteral(":/about.html"));
    if (about.open(QIODevice::ReadOnly))
        ui->textEdit->setHtml(QString::fromUtf8(about.readAll()));

    resize(465, 790);
    AppPath();

    maxL = GetIniValue(iniGroup, QStringLiteral("MAXL")).toInt();
    minL = GetIniValue(iniGroup, QStringLiteral("MINL")).toInt();
    scaleX = GetIniValue(iniGroup, QStringLiteral("SCALE_X")).toFloat();
    scaleY = GetIniValue(iniGroup, QStringLiteral("SCALE_Y")).toFloat();
    const QString title = GetIniValue(iniGroup, QStringLiteral("TITLE")).toString();
    const int blackFront = GetIniValue(iniGroup, QStringLiteral("BlackFront")).toInt();
    const int blackBack = GetIniValue(iniGroup, QStringLiteral("BlackBack")).toInt();
    const int eraseFront = GetIniValue(iniGroup, QStringLiteral("EraseFront")).toInt();
    const int eraseBack = GetIniValue(iniGroup, QStringLiteral("EraseBack")).toInt();

    ChooseButton(blackFront, blackBack, eraseFront, eraseBack);
    setWindowTitle(title);
    ui->labelzy->setText(
        QStringLiteral("注意:该图片黑色部分是有效打印区域\n且图片为\"%1x%2\"或者\"%2x%1\"大小的bmp图片")
            .arg(maxL).arg(minL));
    ui->labelzy2->setText(
        QStringLiteral("注意:该图片黑色部分是擦写区域\n且图片为\"%1x%2\"或者\"%2x%1\"大小的bmp图片")
            .arg(maxL).arg(minL));
    SetImage2LabelIfExit_All();

    usb = new Usb;
    // Connected last: the tab changes of the set-up do not list printers.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &Widget::tabChanged);

    setFixedSize(465, 790);
    const QWidget *desktop = QApplication::desktop();
    move((desktop->width() - width()) / 2, (desktop->height() - height()) / 2);
}

Widget::~Widget()
{
    if (bitmap != nullptr)
        FreeImage_Unload(bitmap);
    delete ui;
    delete usb;
}

// The program folder, from the link "/proc/self/exe". A target that fills the
// buffer may have been cut and counts as not found, as does a failed read:
// appDir then stays empty.
void Widget::AppPath()
{
    char target[PATH_MAX + 1] = {0};
    const ssize_t len = readlink("/proc/self/exe", target, PATH_MAX);
    if (len <= 0 || len >= PATH_MAX)
        return;
    const QString path = QString::fromUtf8(target, int(qstrnlen(target, size_t(len))));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        appDir = path.left(slash);
}

// Without a program folder there is no settings file to read.
QVariant Widget::GetIniValue(const QString &group, const QString &key)
{
    if (appDir.isEmpty())
        return QVariant();
    Config config(appDir);
    return config.getValue(group, key);
}

void Widget::ChooseButton(int blackFront, int blackBack, int eraseFront, int eraseBack)
{
    const int tabWidth = ui->tabWidget->width();
    const int tabHeight = ui->tabWidget->height();
    const int windowWidth = width();
    const int windowHeight = height();

    ui->tabWidget->resize(tabWidth, tabHeight / 2 + 50);
    for (int i = ui->tabWidget->count() - 1; i >= 0; --i)
        ui->tabWidget->removeTab(i);

    // Each mask page from its pair of flags: the front alone, the back alone
    // in the front's places, both at the recorded sizes, or no page.
    const struct {
        int front;
        int back;
        QWidget *page;
        const char *text;
        QLabel *frontPreview;
        QLabel *backPreview;
        QLabel *note;
        QPushButton *frontButton;
        QPushButton *backButton;
    } pages[] = {
        {blackFront, blackBack, ui->tab1, kTabBlack, ui->label1, ui->label2, ui->labelzy,
         ui->pushButtonzm, ui->pushButtonbm},
        {eraseFront, eraseBack, ui->tab2, kTabErase, ui->label3, ui->label4, ui->labelzy2,
         ui->pushButtonzm1, ui->pushButtonbm1},
    };
    for (const auto &p : pages) {
        const QString text = QString::fromUtf8(p.text);
        if (p.front == 1 && p.back == 0) {
            ui->tabWidget->addTab(p.page, text);
            AdjustButton(p.backPreview, p.note, p.backButton);
        } else if (p.front == 0 && p.back == 1) {
            ui->tabWidget->addTab(p.page, text);
            MoveButton(p.frontPreview, p.backPreview, p.note, p.frontButton, p.backButton);
        } else if (p.front != 0 && p.back != 0) {
            AdjustSize(ui->tabWidget, p.page, text, this, tabWidth, tabHeight, windowWidth, windowHeight);
        }
    }

    ui->tabWidget->addTab(ui->tab3, QString::fromUtf8(kTabFirmware));
    ui->tabWidget->addTab(ui->tab4, QString::fromUtf8(kTabAbout));
    ui->textEdit->setReadOnly(true);
}

// A one-sided page keeps its front: the back controls go, the note moves up.
void Widget::AdjustButton(QLabel *preview, QLabel *note, QPushButton *button)
{
    preview->hide();
    button->hide();
    note->move(button->pos());
}

// A one-sided page of the back: its controls take the front's places.
void Widget::MoveButton(QLabel *frontPreview, QLabel *backPreview, QLabel *note,
                        QPushButton *frontButton, QPushButton *backButton)
{
    note->move(backButton->pos());
    backButton->move(frontButton->pos());
    backPreview->move(frontPreview->pos());
    frontPreview->hide();
    frontButton->hide();
}

void Widget::AdjustSize(QTabWidget *tabs, QWidget *page, const QString &text, Widget *window,
                        int tabWidth, int tabHeight, int windowWidth, int windowHeight)
{
    tabs->addTab(page, text);
    tabs->resize(tabWidth, tabHeight);
    window->resize(windowWidth, windowHeight);
}

// Switching to the firmware page or the notes page lists the printers anew.
void Widget::tabChanged(int index)
{
    const QString text = ui->tabWidget->tabText(index);
    if ((text == QString::fromUtf8(kTabFirmware) && usb != nullptr)
        || text == QString::fromUtf8(kTabAbout)) {
        ui->fwUpdateProcessBar->hide();
        on_enumPrintersButton_clicked();
        if (ui->tab3->height() < 700 || ui->tab4->height() < 700)
            ui->tabWidget->resize(465, 790);
    }
}

QString Widget::FilePath(const QString &name) const
{
    return QStringLiteral("%1/%2").arg(appDir, name);
}

void Widget::on_pushButtonzm_clicked()
{
    CheckImage(FilePath(kValidBmp), ui->label1);
}

void Widget::on_pushButtonbm_clicked()
{
    CheckImage(FilePath(kValidRBmp), ui->label2);
}

void Widget::on_pushButtonzm1_clicked()
{
    CheckImage(FilePath(eraseBmp), ui->label3);
}

void Widget::on_pushButtonbm1_clicked()
{
    CheckImage(FilePath(eraseRBmp), ui->label4);
}

// Choose, check, preview, confirm and store one mask file.
void Widget::CheckImage(const QString &target, QLabel *preview)
{
    if (!ChooseImage())
        return;
    if (!DetectFormat(&bitmap)) {
        if (bitmap != nullptr) {
            FreeImage_Unload(bitmap);
            bitmap = nullptr;
        }
        return;
    }
    SetImage2Label(imagePath, preview);

    QMessageBox ask(QMessageBox::NoIcon, QStringLiteral("提示"), QStringLiteral("是否选择此图片？"),
                    QMessageBox::Yes | QMessageBox::No);
    ask.button(QMessageBox::Yes)->setText(QStringLiteral("确认"));
    ask.button(QMessageBox::No)->setText(QStringLiteral("取消"));
    const bool declined = ask.exec() == QMessageBox::No;

    if (declined) {
        FreeImage_Unload(bitmap);
        bitmap = nullptr;
    }
    if (declined || !SaveImage(target, &bitmap)) {
        // The stored file's preview comes back, when there is one.
        preview->clear();
        preview->setFrameShape(QFrame::Box);
        SetImage2Label(target, preview);
    }
}

bool Widget::ChooseImage()
{
    imagePath = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), imagePath, imageFilter);
    return !imagePath.isEmpty();
}

// A 1-bit BMP of the configured size, in either orientation. The header is
// read first, so that a file claiming a huge picture is refused before any
// pixel memory is taken.
bool Widget::DetectFormat(FIBITMAP **handle)
{
    const QByteArray name = imagePath.toUtf8();
    *handle = isPlainFile(imagePath) ? FreeImage_Load(FIF_BMP, name.constData(), FIF_LOAD_NOPIXELS)
                                     : nullptr;
    bool refused = *handle == nullptr || FreeImage_GetImageType(*handle) != FIT_BITMAP
                   || FreeImage_GetBPP(*handle) != 1;
    imgLong = 0;
    imgShort = 0;
    if (*handle != nullptr) {
        const uint32_t w = FreeImage_GetWidth(*handle);
        const uint32_t h = FreeImage_GetHeight(*handle);
        imgLong = qMax(w, h);
        imgShort = qMin(w, h);
    }
    const bool sized = qint64(imgLong) == maxL && qint64(imgShort) == minL;
    if (!refused && sized) {
        FreeImage_Unload(*handle);
        *handle = FreeImage_Load(FIF_BMP, name.constData(), 0);
        refused = *handle == nullptr;
    }

    if (refused) {
        QMessageBox::critical(this, QString::fromUtf8(kNoticeTitle),
                              QStringLiteral("图片不是单色图或者不是bmp格式,请重新选择确认"),
                              QMessageBox::Ok);
        return false;
    }
    if (!sized) {
        QMessageBox::critical(this, QString::fromUtf8(kNoticeTitle),
                              QStringLiteral("图片尺寸不符合\"%1x%2\"或者\"%2x%1\"").arg(maxL).arg(minL),
                              QMessageBox::Ok);
        return false;
    }
    return true;
}

// Stores the picture under the target name; the picture is released either
// way. A failed save is reported and the old file stays.
bool Widget::SaveImage(const QString &target, FIBITMAP **handle)
{
    bool saved = false;
    if (appDir.isEmpty()) {
        QMessageBox::critical(this, QString::fromUtf8(kNoticeTitle),
                              QStringLiteral("无法确定程序所在的文件夹,不能保存图片!"), QMessageBox::Ok);
    } else {
        saved = *handle != nullptr && writeBmpReplacing(target, *handle);
        if (!saved)
            QMessageBox::critical(this, QString::fromUtf8(kNoticeTitle),
                                  QStringLiteral("保存图片失败,请检查程序文件夹的写入权限!"),
                                  QMessageBox::Ok);
    }
    if (*handle != nullptr)
        FreeImage_Unload(*handle);
    *handle = nullptr;
    if (saved)
        imagePath.clear();
    return saved;
}

// A preview of the picture in the file, when its size matches: the picture
// divided by the scale factors, its aspect kept. A factor that is not a
// positive number gives no usable size and no preview.
void Widget::SetImage2Label(const QString &path, QLabel *preview)
{
    QPixmap pixmap;
    if (!pixmap.load(path))
        return;
    const int longSide = qMax(pixmap.width(), pixmap.height());
    const int shortSide = qMin(pixmap.width(), pixmap.height());
    if (longSide != maxL || shortSide != minL)
        return;
    if (!(scaleX > 0.0f) || !(scaleY > 0.0f))
        return;
    const float w = float(pixmap.width()) / scaleX;
    const float h = float(pixmap.height()) / scaleY;
    if (!(w < float(INT_MAX)) || !(h < float(INT_MAX)))
        return;
    preview->setFrameShape(QFrame::NoFrame);
    preview->setPixmap(pixmap.scaled(int(w), int(h), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Widget::SetImage2LabelIfExit_All()
{
    SetImage2Label(FilePath(kValidBmp), ui->label1);
    SetImage2Label(FilePath(kValidRBmp), ui->label2);
    SetImage2Label(FilePath(eraseBmp), ui->label3);
    SetImage2Label(FilePath(eraseRBmp), ui->label4);
}

void Widget::on_enumPrintersButton_clicked()
{
    ui->printerList->clear();
    if (usb == nullptr)
        return;
    usb->enumPrinters();
    for (const QString &name : qAsConst(usb->names))
        ui->printerList->addItem(name);
    if (!usb->names.isEmpty()) {
        ui->printerList->setCurrentRow(0);
        usb->selected = 0;
    }
}

void Widget::on_printerList_currentRowChanged(int row)
{
    if (usb != nullptr)
        usb->selected = row;
}

// A cancelled dialog keeps the file chosen before.
void Widget::on_detectbutton_clicked()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择打印机固件"), fwPath,
                                                        QStringLiteral("所有(*);; FW(*.mot)"));
    if (chosen.isEmpty())
        return;
    fwPath = chosen;
    if (fwPath.length() > 5)
        ui->curPrintFWFile->setText(fwPath);
}

void Widget::on_doFWUpdate_clicked()
{
    updateFW(ui->stdFWUpdate->isChecked());
}

// Sends the firmware file, behind the upload head in normal mode, in pieces of
// at most 4096 bytes. Interface 0 is held for the whole upload.
void Widget::updateFW(bool withHead)
{
    if (usb == nullptr || usb->selected < 0)
        return;
    ui->fwUpdateProcessBar->setRange(0, 100);
    ui->fwUpdateProcessBar->setValue(0);
    ui->fwUpdateProcessBar->show();

    QByteArray payload;
    if (!readFirmware(fwPath, payload)) {
        QMessageBox::warning(nullptr, QString::fromUtf8(kErrorTitle),
                             QStringLiteral("固件文件为空或无法读取,请重新选择!"), QMessageBox::Ok);
        return;
    }
    if (withHead)
        payload.prepend(firmwareHead(payload.size()));

    const auto sendFailed = [] {
        QMessageBox::warning(nullptr, QString::fromUtf8(kErrorTitle),
                             QStringLiteral("发送数据到打印机出错, \r\n请检查打印机状态!"), QMessageBox::Ok);
    };
    if (!usb->claimSelected()) {
        sendFailed();
        return;
    }
    const int total = payload.size();
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(payload.constData());
    for (int offset = 0;; offset += kPieceSize) {
        const int piece = qMin(total - offset, kPieceSize);
        if (!usb->sendData(bytes + offset, piece)) {
            usb->releaseSelected();
            sendFailed();
            return;
        }
        ui->fwUpdateProcessBar->setValue(int(double(offset) / double(total) * 100));
        if (offset + piece >= total)
            break;
    }
    usb->releaseSelected();

    ui->fwUpdateProcessBar->setValue(100);
    QMessageBox::information(nullptr, QStringLiteral("完成"),
                             QStringLiteral("固件数据已经发送完毕, 请根据打印机面板进行后续操作!"),
                             QMessageBox::Ok);
    ui->fwUpdateProcessBar->hide();
}
