/*
 * Lists the attached USB printers whose vendor ID is in a built-in list, opens each one, reads its
 * IEEE 1284 Device ID to build a display name, and sends bytes to the chosen printer by bulk
 * transfer. enumPrinters fills names and devices side by side, so the row a caller writes into
 * selected indexes the matching handle. claimSelected holds interface 0 across many sendData
 * calls, and releaseSelected or closePorts gives it back. One libusb context lives from
 * construction to destruction, and the destructor closes every handle before it ends.
 */
#include "usb.h"

#include <QByteArray>

namespace {

// The USB printer class code, checked on the device descriptor and on the first setting of
// interface 0.
const uint8_t kPrinterClass = 7;
const uint8_t kRequestTypeDeviceId = 0xA1;   // device to host, class, interface
// GET_DEVICE_ID request of the USB printer class; the reply is the Device ID string.
const uint8_t kRequestGetDeviceId = 0;
// A longer Device ID is cut at this many bytes, which can drop a MDL field that comes late in it.
const int kDeviceIdLength = 128;

// Manufacturer and model from an IEEE 1284 Device ID; the two length bytes in
// front of the first key do not hide it from the containment test.
void parseDeviceId(const QString &text, QString &manufacturer, QString &model)
{
    // Each field is KEY:VALUE. A value that holds a further colon keeps only its text up to that
    // colon, and a later MFG or MDL field overwrites an earlier one.
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        if (!part.contains(QLatin1Char(':')))
            continue;
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.at(0).contains(QLatin1String("MFG")))
            manufacturer = pieces.at(1);
        if (pieces.at(0).contains(QLatin1String("MDL")))
            model = pieces.at(1);
    }
}

} // namespace

// selected and claimed start at -1, so nothing is sent or released before enumPrinters runs.
Usb::Usb(QObject *parent)
    : QObject(parent), selected(-1), ctx(nullptr), claimed(-1)
{
    // Without a context nothing is listed and nothing can be sent.
    if (libusb_init(&ctx) != 0)
        ctx = nullptr;
    // Lowercased so that a configured "1A2B" matches the "1a2b" that enumPrinters builds from the
    // descriptor.
    const QStringList ids = QString::fromLatin1(TARVO_USB_VENDOR_IDS).split(QLatin1Char(','));
    for (const QString &id : ids)
        vendorIds.push_back(id.toLower());
}

Usb::~Usb()
{
    closePorts();
    selected = -1;
    devices.clear();
    // libusb_exit comes last, after closePorts has closed every handle.
    if (ctx != nullptr)
        libusb_exit(ctx);
}

void Usb::closePorts()
{
    // The release comes first because releasing an interface needs its handle still open.
    releaseSelected();
    for (usbInfo &dev : devices) {
        if (dev.handle != nullptr) {
            libusb_close(dev.handle);
            dev.handle = nullptr;
        }
    }
}

int Usb::enumPrinters()
{
    // Each call rebuilds the list from scratch: old handles are closed before the vector drops
    // them, and selected is reset, so the caller must choose again.
    closePorts();
    devices.clear();
    names.clear();
    selected = -1;

    if (ctx == nullptr)
        return 0;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(ctx, &list);
    if (count < 0)
        return 0;
    if (count == 0) {
        libusb_free_device_list(list, 1);
        return 0;
    }

    for (ssize_t i = 0; i < count; ++i) {
        libusb_device *device = list[i];
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(device, &desc) != 0)
            continue;
        // Class 0 means each interface names its own class, so such devices pass here and
        // interface 0 decides.
        if (desc.bDeviceClass != 0 && desc.bDeviceClass != kPrinterClass)
            continue;

        libusb_config_descriptor *config = nullptr;
        if (libusb_get_config_descriptor(device, 0, &config) != 0 || config == nullptr)
            continue;
        if (config->bNumInterfaces < 1 || config->interface[0].num_altsetting < 1
            || config->interface[0].altsetting[0].bInterfaceClass != kPrinterClass) {
            libusb_free_config_descriptor(config);
            continue;
        }
        // Padded lowercase hex, for example vendor 0x5 gives "0005", to compare with the
        // configured IDs.
        const QString vid = QStringLiteral("%1").arg(desc.idVendor, 4, 16, QLatin1Char('0'));
        bool accepted = false;
        for (const QString &id : vendorIds)
            accepted = accepted || id == vid;
        if (!accepted) {
            libusb_free_config_descriptor(config);
            continue;
        }

        usbInfo info = {desc.idProduct, desc.idVendor, 0, 0, nullptr};
        const libusb_interface_descriptor &setting = config->interface[0].altsetting[0];
        // Only bulk endpoints count; bit 7 of the address marks IN. When one direction has several
        // bulk endpoints, the last one listed wins, and 0 stays when there is none, which sendData
        // refuses.
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor &ep = setting.endpoint[e];
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if (ep.bEndpointAddress & 0x80)
                info.inEndpoint = ep.bEndpointAddress;
            else
                info.outEndpoint = ep.bEndpointAddress;
        }
        libusb_free_config_descriptor(config);

        // A printer that cannot be opened gets no entry and no name, so names and devices stay
        // index-aligned.
        if (libusb_open(device, &info.handle) != 0 || info.handle == nullptr)
            continue;

        unsigned char id[kDeviceIdLength] = {0};
        const int got = libusb_control_transfer(info.handle, kRequestTypeDeviceId,
                                                kRequestGetDeviceId, 0, 0, id,
                                                kDeviceIdLength, kDeviceIdTimeoutMs);
        // On a failed request the zero-filled buffer is read up to its first zero byte.
        const QString text = got >= 0
            ? QString::fromLatin1(reinterpret_cast<const char *>(id), got)
            : QString::fromLatin1(reinterpret_cast<const char *>(id),
                                  int(qstrnlen(reinterpret_cast<const char *>(id), kDeviceIdLength)));
        QString manufacturer;
        QString model;
        parseDeviceId(text, manufacturer, model);

        // Built by concatenation, so that text from the device is never read
        // as a placeholder.
        names.append(manufacturer + QLatin1Char(' ') + model + QLatin1Char('_')
                     + QString::number(info.vendorId, 16) + QLatin1Char(':')
                     + QString::number(info.productId, 16));
        // Appended right after its name, so row n of names is entry n here.
        devices.push_back(info);
        // With this set, libusb detaches the kernel driver when the interface is claimed and
        // reattaches it on release.
        libusb_set_auto_detach_kernel_driver(info.handle, 1);
    }
    libusb_free_device_list(list, 1);
    return int(devices.size());
}

bool Usb::claimSelected()
{
    if (selected < 0 || selected >= int(devices.size()))
        return false;
    // Claiming the printer already held is a no-op; a different held printer is released first.
    if (claimed == selected)
        return true;
    releaseSelected();
    const usbInfo &dev = devices[selected];
    if (dev.handle == nullptr || dev.outEndpoint == 0)
        return false;
    if (libusb_claim_interface(dev.handle, 0) != 0)
        return false;
    claimed = selected;
    return true;
}

void Usb::releaseSelected()
{
    if (claimed < 0)
        return;
    if (claimed < int(devices.size()) && devices[claimed].handle != nullptr)
        libusb_release_interface(devices[claimed].handle, 0);
    claimed = -1;
}

// One bulk transfer to the selected printer; true only when every byte went
// out. Outside an upload interface 0 is claimed and released around it.
bool Usb::sendData(const unsigned char *data, int len)
{
    if (selected < 0 || selected >= int(devices.size()))
        return false;
    const usbInfo &dev = devices[selected];
    if (dev.handle == nullptr || dev.outEndpoint == 0)
        return false;
    const bool own = claimed != selected;
    if (own && libusb_claim_interface(dev.handle, 0) != 0)
        return false;
    int transferred = 0;
    // A transfer cut short by the timeout may have sent part of the data; transferred then falls
    // short of len and the call reports failure.
    const int rc = libusb_bulk_transfer(dev.handle, static_cast<unsigned char>(dev.outEndpoint & 0xff),
                                        const_cast<unsigned char *>(data), len, &transferred,
                                        kBulkTimeoutMs);
    if (own)
        libusb_release_interface(dev.handle, 0);
    return rc == 0 && transferred == len;
}
