/*
 * Implements the libusb calls over one global FakeUsb record. Tests fill state.devices, the code
 * under test calls these functions, and each call answers from a FakeDevice and writes counters
 * and event logs back into that device or into the record. Device and handle objects carry only an
 * index into state.devices, so everything refers to devices by position. Configuration descriptors
 * are built on the heap for each call and tracked in configArrays, so that freeing one can release
 * its shared arrays. configsOut and openHandles count what has not yet been returned, and
 * resetFakeUsb replaces the whole record.
 */
#include "fakeusb.h"

#include <cstring>
#include <map>

// The opaque libusb types, as this fake sees them.
struct libusb_context {
    // Never read: only the address of theContext is handed out.
    int unused;
};
struct libusb_device {
    // Position of the device in state.devices.
    size_t index;
};
struct libusb_device_handle {
    size_t index;
};

namespace {

FakeUsb state;
libusb_context theContext;
// Rebuilt by every device list call, and the returned list points into it.
std::vector<libusb_device> deviceObjects;
struct ConfigArrays {
    libusb_endpoint_descriptor *endpoints;
    libusb_interface_descriptor *altsettings;
};
// Maps each descriptor handed out to its endpoint and altsetting arrays. Every interface points at
// the same altsetting array, and every altsetting at the same endpoint array, so the descriptor
// cannot be freed by walking its interfaces.
std::map<const libusb_config_descriptor *, ConfigArrays> configArrays;

// Gives null for a null handle or for an index past the current devices, for example after
// resetFakeUsb.
FakeDevice *deviceOf(libusb_device_handle *handle)
{
    if (handle == nullptr || handle->index >= state.devices.size())
        return nullptr;
    return &state.devices[handle->index];
}

} // namespace

FakeUsb &fakeUsb()
{
    return state;
}

void resetFakeUsb()
{
    // A default FakeUsb: no devices, all counters zero and no onBulk hook.
    state = FakeUsb();
}

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context **ctx)
{
    // Counted even when initialisation is made to fail.
    ++state.inits;
    if (state.initFails)
        return LIBUSB_ERROR_OTHER;
    *ctx = &theContext;
    return 0;
}

void LIBUSB_CALL libusb_exit(libusb_context *ctx)
{
    // Records calls made with the null context.
    if (ctx == nullptr)
        state.nullContextUsed = true;
    ++state.exits;
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context *ctx, libusb_device ***list)
{
    if (ctx == nullptr)
        state.nullContextUsed = true;
    ++state.lists;
    if (state.listFails)
        return LIBUSB_ERROR_NO_MEM;
    // The array has one extra slot, which stays null as a terminator: with 2 devices it holds 3
    // entries, out[2] is null, and the call returns 2.
    deviceObjects.assign(state.devices.size(), libusb_device());
    libusb_device **out = new libusb_device *[state.devices.size() + 1];
    for (size_t i = 0; i < state.devices.size(); ++i) {
        deviceObjects[i].index = i;
        out[i] = &deviceObjects[i];
    }
    out[state.devices.size()] = nullptr;
    *list = out;
    return ssize_t(state.devices.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device **list, int)
{
    ++state.listFrees;
    // The unref flag is ignored; only the array is freed.
    delete[] list;
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device *dev, struct libusb_device_descriptor *desc)
{
    const FakeDevice &d = state.devices.at(dev->index);
    if (d.descriptorFails)
        return LIBUSB_ERROR_IO;
    // Zeroed first, so every field not set below reads as 0. One configuration is always reported.
    std::memset(desc, 0, sizeof(*desc));
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bDeviceClass = d.deviceClass;
    desc->idVendor = d.vendorId;
    desc->idProduct = d.productId;
    desc->bNumConfigurations = 1;
    return 0;
}

int LIBUSB_CALL libusb_get_config_descriptor(libusb_device *dev, uint8_t index,
                                             struct libusb_config_descriptor **config)
{
    const FakeDevice &d = state.devices.at(dev->index);
    // Only configuration index 0 exists.
    if (d.configFails || index != 0)
        return LIBUSB_ERROR_NOT_FOUND;

    // The trailing () value-initialises the arrays, so any field not set below is zero, and so is
    // the extra last element.
    libusb_endpoint_descriptor *eps = new libusb_endpoint_descriptor[d.endpoints.size() + 1]();
    for (size_t i = 0; i < d.endpoints.size(); ++i) {
        eps[i].bEndpointAddress = d.endpoints[i].address;
        eps[i].bmAttributes = d.endpoints[i].attributes;
    }
    // Each altsetting shares the one endpoint array, and each interface shares the one altsetting
    // array: interfaces=2 and altsettings=3 gives 2 interfaces, each listing the same 3
    // altsettings, each with all endpoints.
    libusb_interface_descriptor *alts = new libusb_interface_descriptor[d.altsettings + 1]();
    for (int i = 0; i < d.altsettings; ++i) {
        alts[i].bInterfaceClass = d.interfaceClass;
        alts[i].bNumEndpoints = uint8_t(d.endpoints.size());
        alts[i].endpoint = eps;
    }
    libusb_interface *ifaces = new libusb_interface[d.interfaces + 1]();
    for (int i = 0; i < d.interfaces; ++i) {
        ifaces[i].altsetting = alts;
        ifaces[i].num_altsetting = d.altsettings;
    }
    libusb_config_descriptor *c = new libusb_config_descriptor();
    c->bNumInterfaces = uint8_t(d.interfaces);
    c->interface = ifaces;
    configArrays[c] = ConfigArrays{eps, alts};
    *config = c;
    ++state.configsOut;
    return 0;
}

void LIBUSB_CALL libusb_free_config_descriptor(struct libusb_config_descriptor *config)
{
    if (config == nullptr)
        return;
    const libusb_interface *ifaces = config->interface;
    // The arrays are fetched before the entry is erased. The interface array is taken from the
    // descriptor itself.
    const ConfigArrays arrays = configArrays[config];
    configArrays.erase(config);
    delete[] arrays.endpoints;
    delete[] arrays.altsettings;
    delete[] ifaces;
    delete config;
    --state.configsOut;
}

int LIBUSB_CALL libusb_open(libusb_device *dev, libusb_device_handle **handle)
{
    FakeDevice &d = state.devices.at(dev->index);
    if (d.openFails)
        return LIBUSB_ERROR_ACCESS;
    // Opens and handles are counted only when the open succeeds.
    ++d.opens;
    ++state.openHandles;
    *handle = new libusb_device_handle{dev->index};
    return 0;
}

void LIBUSB_CALL libusb_close(libusb_device_handle *handle)
{
    if (FakeDevice *d = deviceOf(handle))
        ++d->closes;
    --state.openHandles;
    delete handle;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle *handle, uint8_t requestType,
                                        uint8_t request, uint16_t value, uint16_t index,
                                        unsigned char *data, uint16_t length, unsigned int timeout)
{
    FakeDevice *d = deviceOf(handle);
    d->controlTimeouts.push_back(timeout);
    // Only the last request's setup is kept, while timeouts pile up across calls.
    d->controlSetup = {requestType, request, value, index, length};
    // At most length bytes of deviceId are copied, and the return value is deviceIdResult whatever
    // was copied, so a test can report a count that differs from the bytes given.
    std::memcpy(data, d->deviceId.data(), std::min<size_t>(d->deviceId.size(), length));
    return d->deviceIdResult;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle *handle, int enable)
{
    // autoDetach stays -1 until this is called.
    deviceOf(handle)->autoDetach = enable;
    return 0;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle *handle, int interface)
{
    FakeDevice *d = deviceOf(handle);
    d->events.push_back("claim " + std::to_string(interface));
    // The claim is logged even when claimResult makes it fail.
    return d->claimResult;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle *handle, int interface)
{
    deviceOf(handle)->events.push_back("release " + std::to_string(interface));
    return 0;
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle *handle, unsigned char endpoint,
                                     unsigned char *data, int length, int *transferred,
                                     unsigned int timeout)
{
    FakeDevice *d = deviceOf(handle);
    // The hook runs before this transfer is recorded, so at that point bulkData.size() is the
    // number of earlier transfers.
    if (state.onBulk)
        state.onBulk(*d);
    // The number of earlier transfers picks the outcome; past the end of bulkResults, {0, -1}
    // means success with all bytes. For example, with bulkResults = {{LIBUSB_ERROR_TIMEOUT, 10}},
    // the first transfer reports 10 bytes and a timeout, and the second moves everything with 0.
    const size_t n = d->bulkData.size();
    const FakeBulk outcome = n < d->bulkResults.size() ? d->bulkResults[n] : FakeBulk{0, -1};
    d->events.push_back("bulk");
    // The whole buffer is recorded, however many bytes the outcome says were moved.
    d->bulkData.emplace_back(reinterpret_cast<const char *>(data), size_t(length));
    d->bulkEndpoints.push_back(endpoint);
    d->bulkTimeouts.push_back(timeout);
    *transferred = outcome.moved < 0 ? length : outcome.moved;
    return outcome.result;
}

} // extern "C"
