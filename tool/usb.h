#ifndef USB_H
#define USB_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <libusb.h>

#include <vector>

// One opened printer.
struct usbInfo {
    int productId;
    int vendorId;
    int outEndpoint;                 // bulk OUT of interface 0, setting 0; 0 for none
    int inEndpoint;                  // bulk IN of the same setting; 0 for none
    libusb_device_handle *handle;    // owned by the Usb object
};

// Finds the card printers attached by USB, opens them, names them for the
// printer list and sends bytes to the selected one.
class Usb : public QObject
{
    Q_OBJECT
public:
    // Time limits, in milliseconds, of the Device ID request and of one bulk
    // transfer: a silent printer must not hang the window for ever.
    static const unsigned int kDeviceIdTimeoutMs = 5000;
    static const unsigned int kBulkTimeoutMs = 30000;

    explicit Usb(QObject *parent = nullptr);
    ~Usb() override;

    int enumPrinters();
    bool sendData(const unsigned char *data, int len);
    void closePorts();

    // Hold interface 0 of the selected printer for a whole upload, so that
    // the kernel's printer driver or another program cannot take it between
    // two pieces. Fails when no printer is selected, when it has no bulk OUT
    // endpoint, or when the claim fails.
    bool claimSelected();
    void releaseSelected();

    QStringList names;               // one label per opened printer
    int selected;                    // index into the opened printers; -1 for none

private:
    std::vector<usbInfo> devices;
    libusb_context *ctx;
    std::vector<QString> vendorIds;
    int claimed;                     // index whose interface 0 is held; -1 for none
};

#endif
