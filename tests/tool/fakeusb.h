#ifndef FAKEUSB_H
#define FAKEUSB_H

// A fake of the libusb calls the tool makes: devices with chosen descriptors,
// Device ID answers, claim results and bulk results, and a record of what the
// tool did with them. Linked in place of libusb-1.0.

#include <libusb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FakeEndpoint {
    uint8_t address;
    uint8_t attributes;
};

// One bulk transfer's outcome: the result code and how many of the bytes go
// out (-1: all of them).
struct FakeBulk {
    int result;
    int moved;
};

struct FakeDevice {
    // Descriptors.
    uint8_t deviceClass = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    int interfaces = 1;
    int altsettings = 1;
    uint8_t interfaceClass = 7;
    std::vector<FakeEndpoint> endpoints = {{0x01, LIBUSB_TRANSFER_TYPE_BULK},
                                           {0x82, LIBUSB_TRANSFER_TYPE_BULK}};
    bool descriptorFails = false;
    bool configFails = false;
    bool openFails = false;

    // Device ID request: the result (a byte count or an error) and the bytes
    // written into the buffer.
    int deviceIdResult = -1;
    std::string deviceId;

    int claimResult = 0;
    std::vector<FakeBulk> bulkResults;   // per transfer, in order; afterwards success

    // What the tool did.
    int opens = 0;
    int closes = 0;
    int autoDetach = -1;
    std::vector<std::string> events;     // "claim", "bulk", "release", in order
    std::vector<std::string> bulkData;   // bytes of every bulk transfer
    std::vector<int> bulkEndpoints;
    std::vector<unsigned int> bulkTimeouts;
    std::vector<unsigned int> controlTimeouts;
    std::vector<int> controlSetup;       // request type, request, value, index, length of the last one
};

struct FakeUsb {
    bool initFails = false;
    bool listFails = false;
    std::vector<FakeDevice> devices;

    int inits = 0;
    int exits = 0;
    int lists = 0;
    int listFrees = 0;
    int configsOut = 0;                  // configuration descriptors not yet freed
    int openHandles = 0;
    bool nullContextUsed = false;

    // Called at the start of every bulk transfer, before its outcome.
    std::function<void(const FakeDevice &)> onBulk;
};

// The one fake; reset() gives a machine without devices.
FakeUsb &fakeUsb();
void resetFakeUsb();

#endif
