#ifndef SIMULATEDPRINTERS_H
#define SIMULATEDPRINTERS_H

// USB card printers simulated with umockdev for the real libusb: a device in
// a umockdev test bed, and an ioctl handler that plays the printer's side of
// usbfs. The program must run under umockdev-wrapper.

#include <QString>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SimulatedPrinter {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string deviceId;                 // IEEE 1284 Device ID text; empty: the request stalls
    std::vector<std::string> expectedOut; // the bulk OUT transfers the printer accepts, in order

    // What reached the printer.
    std::vector<std::string> receivedOut;
    int mismatches = 0;                   // OUT transfers that differed from the expected ones
    int claims = 0;
    int releases = 0;
};

class SimulatedPrinters
{
public:
    SimulatedPrinters();
    ~SimulatedPrinters();

    // Adds the printers to a new test bed; false, with a reason, when this
    // is not possible (not running under umockdev-wrapper, for instance).
    bool start(const std::vector<SimulatedPrinter> &printers, QString *error);

    // A copy of printer i's state, taken under the handler's lock.
    SimulatedPrinter printer(size_t i) const;

    struct Impl;

private:
    Impl *impl;
};

#endif
