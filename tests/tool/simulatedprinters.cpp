/*
 * Simulates USB card printers under umockdev. start adds one usb_device per SimulatedPrinter to a
 * testbed and attaches a PrinterHandler that answers the usbdevfs ioctls libusb issues. A
 * submitted URB is completed at once: its status and length are written into the client's copy,
 * and its client address is queued, so that a later reap call hands it back in order. Device ID
 * control requests are answered from deviceId. Out bulk transfers are stored in receivedOut and
 * succeed only when they equal the matching expectedOut entry. All per-printer state lives in Impl
 * behind one mutex, which printer(i) also takes before returning a copy.
 */
#include "simulatedprinters.h"

#include <umockdev.h>

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

// Holds references to the testbed and handlers until the destructor releases them.
struct SimulatedPrinters::Impl {
    UMockdevTestbed *testbed = nullptr;
    std::vector<UMockdevIoctlBase *> handlers;
    mutable std::mutex lock;
    std::vector<SimulatedPrinter> printers;
    // One queue per printer, at the same index as printers.
    std::vector<std::deque<gulong>> completed;   // client addresses of URBs ready to reap
};

namespace {

// The handler of one simulated device: its index and the shared state.
struct PrinterHandler {
    // Placed first so that the casts between PrinterHandler and UMockdevIoctlBase, as GObject
    // instance structs, land on the same address.
    UMockdevIoctlBase parent;
    // Not owned; points at the SimulatedPrinters' Impl.
    SimulatedPrinters::Impl *impl;
    size_t index;
};
struct PrinterHandlerClass {
    UMockdevIoctlBaseClass parent;
};

gboolean printerHandleIoctl(UMockdevIoctlBase *base, UMockdevIoctlClient *client);

G_DEFINE_TYPE(PrinterHandler, printer_handler, UMOCKDEV_TYPE_IOCTL_BASE)

static void printer_handler_class_init(PrinterHandlerClass *klass)
{
    UMOCKDEV_IOCTL_BASE_CLASS(klass)->handle_ioctl = printerHandleIoctl;
}

static void printer_handler_init(PrinterHandler *) {}

// Writes an URB's outcome into the client's copy and queues it for reaping.
void completeUrb(PrinterHandler *h, UMockdevIoctlData *urbData, int status, int actual)
{
    // The URB is copied out, its status and actual length are set, and it is written back with
    // umockdev_ioctl_data_update so that the client's memory changes.
    usbdevfs_urb urb;
    std::memcpy(&urb, urbData->data, sizeof(urb));
    urb.status = status;
    urb.actual_length = actual;
    umockdev_ioctl_data_update(urbData, 0, reinterpret_cast<guint8 *>(&urb), sizeof(urb));
    h->impl->completed[h->index].push_back(urbData->client_addr);
}

gboolean printerHandleIoctl(UMockdevIoctlBase *base, UMockdevIoctlClient *client)
{
    PrinterHandler *h = reinterpret_cast<PrinterHandler *>(base);
    // The same lock guards printer(), which reads these records.
    std::lock_guard<std::mutex> guard(h->impl->lock);
    SimulatedPrinter &p = h->impl->printers[h->index];
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    GError *error = nullptr;

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData *caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), &error);
        // Reports no capabilities at all (a zero mask).
        guint32 none = 0;
        umockdev_ioctl_data_update(caps, 0, reinterpret_cast<guint8 *>(&none), sizeof(none));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        // No kernel driver is bound to the simulated printer.
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return TRUE;
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_CLAIMINTERFACE:
        // A disconnect-and-claim is counted as a claim too.
        ++p.claims;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
        ++p.releases;
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_SUBMITURB: {
        UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
        usbdevfs_urb urb;
        std::memcpy(&urb, urbData->data, sizeof(urb));
        // Resolves the buffer pointer inside the URB, which gives access to the client's transfer
        // buffer.
        UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                                gsize(urb.buffer_length), &error);
        // A control URB's buffer begins with the 8-byte setup packet, and its data follows at
        // offset 8, so a shorter buffer cannot hold a request.
        if (urb.type == USBDEVFS_URB_TYPE_CONTROL && urb.buffer_length >= 8) {
            const guint8 *setup = buffer->data;
            const bool deviceIdRequest = setup[0] == 0xA1 && setup[1] == 0;
            // Only a request whose first two setup bytes match counts as a Device ID request. Any
            // other request, or an empty deviceId, completes with -EPIPE.
            if (!deviceIdRequest || p.deviceId.empty()) {
                completeUrb(h, urbData, -EPIPE, 0);
            } else {
                // The answer is prefixed by its total length, high byte first, which counts the
                // two prefix bytes: a 36-byte ID gives n = 38, sent as 0x00 0x26.
                const size_t n = p.deviceId.size() + 2;
                std::string answer = std::string(1, char(n >> 8)) + char(n & 0xff) + p.deviceId;
                // Cut to the room left after the setup packet: buffer_length 18 leaves 10, so only
                // the first 10 answer bytes are sent.
                answer.resize(std::min<size_t>(answer.size(), size_t(urb.buffer_length - 8)));
                umockdev_ioctl_data_update(buffer, 8, reinterpret_cast<guint8 *>(&answer[0]),
                                           gint(answer.size()));
                completeUrb(h, urbData, 0, int(answer.size()));
            }
        } else if (urb.type == USBDEVFS_URB_TYPE_BULK && !(urb.endpoint & 0x80)) {
            const std::string data(reinterpret_cast<const char *>(buffer->data), size_t(urb.buffer_length));
            const size_t n = p.receivedOut.size();
            p.receivedOut.push_back(data);
            // The n-th transfer is compared with the n-th expected one, so any transfer past the
            // end of expectedOut is a mismatch. A mismatch completes with -EPIPE and no bytes.
            const bool expected = n < p.expectedOut.size() && p.expectedOut[n] == data;
            if (!expected)
                ++p.mismatches;
            completeUrb(h, urbData, expected ? 0 : -EPIPE, expected ? urb.buffer_length : 0);
        } else {
            // Everything else, bulk IN transfers included, completes with -EPIPE.
            completeUrb(h, urbData, -EPIPE, 0);
        }
        // The submit ioctl itself succeeds; the transfer's result reaches the client only when the
        // URB is reaped.
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        std::deque<gulong> &ready = h->impl->completed[h->index];
        // Answers EAGAIN while no URB is waiting to be reaped.
        if (ready.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return TRUE;
        }
        gulong address = ready.front();
        ready.pop_front();
        // The reap argument points at a pointer slot, which receives the client address of the
        // oldest completed URB.
        UMockdevIoctlData *out = umockdev_ioctl_data_resolve(arg, 0, sizeof(address), &error);
        umockdev_ioctl_data_update(out, 0, reinterpret_cast<guint8 *>(&address), sizeof(address));
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    default:
        // Any other ioctl fails with ENOTTY.
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
}

// Two lowercase hex digits per byte: {0x12, 0xab} gives "12ab".
std::string hexBytes(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Device, configuration, printer-class interface and two bulk endpoints.
std::string descriptors(uint16_t vid, uint16_t pid)
{
    // Vendor and product IDs are placed low byte first.
    return hexBytes({18, 1, 0x00, 0x02, 0, 0, 0, 64, uint8_t(vid), uint8_t(vid >> 8), uint8_t(pid),
                     uint8_t(pid >> 8), 0x00, 0x01, 0, 0, 0, 1,
                     9, 2, 32, 0, 1, 1, 0, 0x80, 50,
                     9, 4, 0, 0, 2, 7, 1, 2, 0,
                     7, 5, 0x01, 2, 64, 0, 0,
                     7, 5, 0x82, 2, 64, 0, 0});
}

} // namespace

SimulatedPrinters::SimulatedPrinters() : impl(new Impl) {}

SimulatedPrinters::~SimulatedPrinters()
{
    // The handlers are released before the testbed, and Impl is deleted last.
    for (UMockdevIoctlBase *h : impl->handlers)
        g_object_unref(h);
    if (impl->testbed != nullptr)
        g_object_unref(impl->testbed);
    delete impl;
}

bool SimulatedPrinters::start(const std::vector<SimulatedPrinter> &printers, QString *error)
{
    // Refuses to start unless the umockdev preload library is in LD_PRELOAD, since without it the
    // testbed never reaches libusb.
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) {
        *error = "not running under umockdev-wrapper";
        return false;
    }
    impl->testbed = umockdev_testbed_new();
    impl->printers = printers;
    impl->completed.assign(printers.size(), std::deque<gulong>());
    for (size_t i = 0; i < printers.size(); ++i) {
        // Device numbers start at 2: the first printer is /dev/bus/usb/001/002, the second 003.
        const int devnum = int(i) + 2;
        char dev[64];
        std::snprintf(dev, sizeof(dev), "/dev/bus/usb/001/%03d", devnum);
        char text[1024];
        // A device record in umockdev's text format: P is the sysfs path, N the device node, E the
        // properties, A the attributes and H the binary attributes in hex.
        std::snprintf(text, sizeof(text),
                      "P: /devices/pci0000:00/0000:00:14.0/usb1/1-%d\n"
                      "N: bus/usb/001/%03d\n"
                      "E: DEVNAME=%s\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: SUBSYSTEM=usb\n"
                      "E: PRODUCT=%x/%x/100\nE: BUSNUM=001\nE: DEVNUM=%03d\n"
                      "A: busnum=1\nA: devnum=%d\nA: speed=480\nA: bConfigurationValue=1\n"
                      "A: bDeviceClass=00\nA: bNumConfigurations=1\nA: idVendor=%04x\nA: idProduct=%04x\n"
                      "H: descriptors=%s\n",
                      devnum, devnum, dev, printers[i].vendorId, printers[i].productId, devnum, devnum,
                      printers[i].vendorId, printers[i].productId,
                      descriptors(printers[i].vendorId, printers[i].productId).c_str());
        GError *gerror = nullptr;
        if (!umockdev_testbed_add_from_string(impl->testbed, text, &gerror)) {
            *error = QString::fromUtf8(gerror->message);
            g_error_free(gerror);
            return false;
        }
        // One handler per device; its index ties it to the same entries of printers and completed.
        PrinterHandler *h = static_cast<PrinterHandler *>(g_object_new(printer_handler_get_type(), nullptr));
        h->impl = impl;
        h->index = i;
        // Stored before attaching, so that the destructor releases it even when attaching fails.
        impl->handlers.push_back(&h->parent);
        if (!umockdev_testbed_attach_ioctl(impl->testbed, dev, &h->parent, &gerror)) {
            *error = QString::fromUtf8(gerror->message);
            g_error_free(gerror);
            return false;
        }
    }
    return true;
}

SimulatedPrinter SimulatedPrinters::printer(size_t i) const
{
    std::lock_guard<std::mutex> guard(impl->lock);
    // Returns a copy taken under the lock; at() throws for an index past the printers given to
    // start.
    return impl->printers.at(i);
}
