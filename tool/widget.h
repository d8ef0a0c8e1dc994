/*
 * Declares the tool's single window. The on_<name>_<signal> slots follow Qt's naming rule for
 * automatic connection by setupUi, while tabChanged is connected by hand. A mask passes through
 * ChooseImage, DetectFormat and SaveImage, with the loaded picture carried in bitmap; updateFW
 * sends firmware through the Usb object.
 */
#ifndef WIDGET_H
#define WIDGET_H

#include <QString>
#include <QVariant>
#include <QWidget>

#include <FreeImage.h>

class QLabel;
class QPushButton;
class QTabWidget;
class Usb;
class Ui_Widget;

// The tool's one window: the mask pages, the firmware page and the notes page.
class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

private slots:
    void on_pushButtonzm_clicked();
    void on_pushButtonbm_clicked();
    void on_detectbutton_clicked();
    void on_pushButtonzm1_clicked();
    void on_pushButtonbm1_clicked();
    void tabChanged(int index);
    void on_enumPrintersButton_clicked();
    void on_doFWUpdate_clicked();
    void on_printerList_currentRowChanged(int row);

private:
    void AppPath();
    QVariant GetIniValue(const QString &group, const QString &key);
    void ChooseButton(int blackFront, int blackBack, int eraseFront, int eraseBack);
    void AdjustButton(QLabel *preview, QLabel *note, QPushButton *button);
    void MoveButton(QLabel *frontPreview, QLabel *backPreview, QLabel *note,
                    QPushButton *frontButton, QPushButton *backButton);
    void AdjustSize(QTabWidget *tabs, QWidget *page, const QString &text, Widget *window,
                    int tabWidth, int tabHeight, int windowWidth, int windowHeight);

    bool ChooseImage();
    bool DetectFormat(FIBITMAP **handle);
    bool SaveImage(const QString &target, FIBITMAP **handle);
    void CheckImage(const QString &target, QLabel *preview);
    void SetImage2Label(const QString &path, QLabel *preview);
    void SetImage2LabelIfExit_All();
    QString FilePath(const QString &name) const;

    void updateFW(bool withHead);

    // The last chosen picture and the start folder of the next dialog; cleared after a successful
    // save.
    QString imagePath;
    QString imageFilter;
    QString appDir;
    QString iniGroup;
    // Loaded by DetectFormat and released by SaveImage, CheckImage or the destructor; null between
    // choices.
    FIBITMAP *bitmap;
    // The longer and shorter side of the last checked picture, compared with maxL and minL from
    // the settings.
    uint32_t imgLong;
    uint32_t imgShort;
    int32_t maxL;
    int32_t minL;
    // Divisors from the settings for the preview size; a value that is not above zero gives no
    // preview.
    float scaleX;
    float scaleY;
    Usb *usb;
    QString fwPath;
    Ui_Widget *ui;
    const QString kValidBmp;
    const QString kValidRBmp;
    const QString eraseBmp;
    const QString eraseRBmp;

    friend class TestWidget;
};

#endif
