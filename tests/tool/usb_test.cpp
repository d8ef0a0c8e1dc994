// The tool's USB access against a fake of libusb: which devices are listed,
// how they are named, and how bytes reach the selected one.
#include "fakeusb.h"
#include "usb.h"
#include "vendorids.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

namespace {

uint16_t firstAccepted()
{
    // Every test device is built on this ID, so every test depends on the build's list having at
    // least one entry.
    return acceptedVendorIds().front();
}

// A vendor ID outside the accepted ones.
uint16_t foreignId()
{
    const std::vector<uint16_t> ids = acceptedVendorIds();
    // Counts upward from a fixed start until the value is in no accepted ID. The result then
    // differs from each accepted ID, whatever list the build holds.
    uint16_t id = 0x1a2c;
    while (std::find(ids.begin(), ids.end(), id) != ids.end())
        ++id;
    return id;
}

// With no argument, a device that the listing accepts. Each ListingCase changes one field of it,
// so that one field decides the outcome.
FakeDevice printer(uint16_t vid = firstAccepted(), uint16_t pid = 0x0c01)
{
    FakeDevice d;
    d.vendorId = vid;
    d.productId = pid;
    return d;
}

std::string deviceId(const std::string &text)
{
    // The two leading length bytes are big-endian, and the count includes the two bytes
    // themselves. "MFG:M1;MDL:K2;CMD:X;" has 20 characters, so n is 22 and the prefix is 0x00
    // 0x16.
    const size_t n = text.size() + 2;
    return std::string(1, char(n >> 8)) + std::string(1, char(n & 0xff)) + text;
}

QString hex(unsigned v)
{
    // Lower-case digits with no leading zeros, the way the tool writes IDs in its printer names.
    return QString::number(v, 16);
}

class UsbTest : public ::testing::Test {
protected:
    // The fake keeps global counters such as openHandles and lists, so it is reset on both sides
    // of each test.
    void SetUp() override { resetFakeUsb(); }
    void TearDown() override { resetFakeUsb(); }
};

struct ListingCase {
    const char *what;
    // Applied to the default printer() before it is put into the fake.
    std::function<void(FakeDevice &)> change;
    bool listed;
};

class UsbListing : public UsbTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(UsbListing, ListsOnlyAcceptedPrinters)
{
    FakeDevice d = printer();
    GetParam().change(d);
    fakeUsb().devices = {d};
    {
        Usb usb;
        EXPECT_EQ(usb.enumPrinters(), GetParam().listed ? 1 : 0);
        EXPECT_EQ(usb.names.size(), GetParam().listed ? 1 : 0);
        EXPECT_EQ(usb.selected, -1);
        // These checks hold for listed and refused devices alike. The configuration descriptor is
        // freed and the device list is freed once. Only a listed device keeps an open handle.
        EXPECT_EQ(fakeUsb().configsOut, 0) << "configuration descriptor not freed";
        EXPECT_EQ(fakeUsb().openHandles, GetParam().listed ? 1 : 0);
        EXPECT_EQ(fakeUsb().listFrees, 1);
    }
    EXPECT_EQ(fakeUsb().openHandles, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, UsbListing, ::testing::Values(
    ListingCase{"printer class on the device", [](FakeDevice &d) { d.deviceClass = 7; }, true},
    ListingCase{"class given per interface", [](FakeDevice &d) { d.deviceClass = 0; }, true},
    ListingCase{"hub", [](FakeDevice &d) { d.deviceClass = 9; }, false},
    ListingCase{"first interface not a printer", [](FakeDevice &d) { d.interfaceClass = 8; }, false},
    ListingCase{"vendor not accepted", [](FakeDevice &d) { d.vendorId = foreignId(); }, false},
    ListingCase{"device descriptor unreadable", [](FakeDevice &d) { d.descriptorFails = true; }, false},
    ListingCase{"configuration unreadable", [](FakeDevice &d) { d.configFails = true; }, false},
    ListingCase{"no interface", [](FakeDevice &d) { d.interfaces = 0; }, false},
    ListingCase{"no alternate setting", [](FakeDevice &d) { d.altsettings = 0; }, false},
    ListingCase{"cannot be opened", [](FakeDevice &d) { d.openFails = true; }, false},
    ListingCase{"no bulk OUT endpoint", [](FakeDevice &d) {
        // A device with only an IN endpoint (high bit 0x80 set) is still listed.
        // PrinterWithoutBulkOutIsNeverClaimed shows that sending to it is then refused.
        d.endpoints = {{0x82, LIBUSB_TRANSFER_TYPE_BULK}}; }, true}),
    [](const ::testing::TestParamInfo<ListingCase> &info) {
        std::string name = info.param.what;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Every accepted vendor, a four-digit one with a leading zero included, is
// listed, and named without leading zeros.
TEST_F(UsbTest, ListsEveryAcceptedVendor)
{
    for (uint16_t vid : acceptedVendorIds()) {
        FakeDevice d = printer(vid, 0x0042);
        // With the Device ID request stalled, each label starts with " _". So the check below sees
        // only how the vendor and product IDs are printed.
        d.deviceIdResult = LIBUSB_ERROR_PIPE;
        fakeUsb().devices.push_back(d);
    }
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), int(acceptedVendorIds().size()));
    for (size_t i = 0; i < acceptedVendorIds().size(); ++i)
        EXPECT_EQ(usb.names.at(int(i)), " _" + hex(acceptedVendorIds()[i]) + ":42");
}

struct LabelCase {
    const char *what;
    int result;            // of the Device ID request; -2 stands for the text's length
    std::string answer;
    QString label;         // before "_<vid>:<pid>"
};

class UsbLabel : public UsbTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(UsbLabel, NamesPrinterFromDeviceId)
{
    FakeDevice d = printer();
    d.deviceId = GetParam().answer;
    // The -2 marker turns into the full answer length, and that length includes the two length
    // bytes.
    d.deviceIdResult = GetParam().result == -2 ? int(d.deviceId.size()) : GetParam().result;
    fakeUsb().devices = {d};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    EXPECT_EQ(usb.names.at(0), GetParam().label + "_" + hex(firstAccepted()) + ":c01");
}

// Labels are "<MFG> <MDL>", and a missing part is left empty. In the counted case only the first
// 10 bytes, "MFG:ABCDEF", count, so the model is empty and a trailing space remains. In the
// zero-byte case, the text after \0 would have given "C" as the model.
INSTANTIATE_TEST_SUITE_P(DeviceIds, UsbLabel, ::testing::Values(
    LabelCase{"manufacturer and model behind the length bytes", -2,
              deviceId("MFG:M1;MDL:K2;CMD:X;"), "M1 K2"},
    LabelCase{"no answer", LIBUSB_ERROR_PIPE, "", " "},
    LabelCase{"failed request keeps text up to the first zero", LIBUSB_ERROR_TIMEOUT,
              std::string("MFG:A;MDL:B;\0MDL:C;", 19), "A B"},
    LabelCase{"only the counted bytes", 10, "MFG:ABCDEF;MDL:X;", "ABCDEF "},
    LabelCase{"device text is not read as placeholders", -2,
              deviceId("MFG:%2%1;MDL:%3%4;"), "%2%1 %3%4"},
    LabelCase{"later part wins, keys are case-sensitive", -2,
              deviceId("MFG:A;mdl:x;MDL:B;MFG:C;"), "C B"},
    LabelCase{"part without a colon is skipped", -2, deviceId("MFG;MDL:B"), " B"}));

TEST_F(UsbTest, AsksForDeviceIdWithTimeLimitAndHandsInterfaceBack)
{
    fakeUsb().devices = {printer()};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    const FakeDevice &d = fakeUsb().devices[0];
    // The fake records the setup values of the single control request, its 5000 ms limit, and that
    // kernel driver auto-detach was switched on.
    EXPECT_EQ(d.controlSetup, (std::vector<int>{0xA1, 0, 0, 0, 128}));
    EXPECT_EQ(d.controlTimeouts, std::vector<unsigned>{5000});
    EXPECT_EQ(d.autoDetach, 1);
}

TEST_F(UsbTest, UsesLastBulkEndpointOfEachDirection)
{
    FakeDevice d = printer();
    // The bulk OUT endpoints are 0x01 and 0x03, and 0x84 is bulk IN. The interrupt endpoints do
    // not count, so the later bulk OUT, 0x03, carries the data.
    d.endpoints = {{0x01, LIBUSB_TRANSFER_TYPE_BULK}, {0x03, LIBUSB_TRANSFER_TYPE_BULK},
                   {0x81, LIBUSB_TRANSFER_TYPE_INTERRUPT}, {0x84, LIBUSB_TRANSFER_TYPE_BULK},
                   {0x05, LIBUSB_TRANSFER_TYPE_INTERRUPT}};
    fakeUsb().devices = {d};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    usb.selected = 0;
    const unsigned char byte = 0x55;
    ASSERT_TRUE(usb.sendData(&byte, 1));
    EXPECT_EQ(fakeUsb().devices[0].bulkEndpoints, std::vector<int>{0x03});
}

TEST_F(UsbTest, ReEnumerationKeepsOneHandlePerPrinter)
{
    fakeUsb().devices = {printer(firstAccepted(), 1), printer(foreignId(), 2), printer(firstAccepted(), 3)};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 2);
    usb.selected = 1;
    // A second listing closes each handle of the first listing once and opens new ones. The count
    // stays at 2, and the old selection is dropped to -1.
    ASSERT_EQ(usb.enumPrinters(), 2);
    EXPECT_EQ(usb.selected, -1);
    EXPECT_EQ(fakeUsb().openHandles, 2);
    EXPECT_EQ(fakeUsb().devices[0].closes, 1);
    EXPECT_EQ(fakeUsb().devices[2].closes, 1);
}

TEST_F(UsbTest, SendsNothingWithoutValidSelection)
{
    fakeUsb().devices = {printer()};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    const unsigned char byte = 0;
    // Both -1 and 1, which is one past the only printer, are refused before any call reaches the
    // device.
    for (int selected : {-1, 1}) {
        usb.selected = selected;
        EXPECT_FALSE(usb.sendData(&byte, 1));
        EXPECT_FALSE(usb.claimSelected());
    }
    EXPECT_TRUE(fakeUsb().devices[0].events.empty());
}

struct SendCase {
    const char *what;
    int claimResult;
    FakeBulk bulk;
    bool sent;
    std::vector<std::string> events;
};

class UsbSend : public UsbTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(UsbSend, OneTransferClaimedAndReleasedAroundIt)
{
    FakeDevice d = printer();
    // A failed claim must leave out both the transfer and the release. A successful claim is
    // always paired with a release, whatever the transfer returned.
    d.claimResult = GetParam().claimResult;
    d.bulkResults = {GetParam().bulk};
    fakeUsb().devices = {d};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    usb.selected = 0;
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(usb.sendData(bytes, 5), GetParam().sent);
    EXPECT_EQ(fakeUsb().devices[0].events, GetParam().events);
    if (!fakeUsb().devices[0].bulkTimeouts.empty()) {
        // Only when a transfer was made: each bulk transfer is limited to 30000 ms.
        EXPECT_EQ(fakeUsb().devices[0].bulkTimeouts[0], 30000u);
    }
}

const std::vector<std::string> kClaimBulkRelease = {"claim 0", "bulk", "release 0"};

INSTANTIATE_TEST_SUITE_P(Outcomes, UsbSend, ::testing::Values(
    SendCase{"all bytes", 0, {0, -1}, true, kClaimBulkRelease},
    SendCase{"fewer bytes", 0, {0, 4}, false, kClaimBulkRelease},
    SendCase{"transfer error", 0, {LIBUSB_ERROR_PIPE, 0}, false, kClaimBulkRelease},
    SendCase{"time-out", 0, {LIBUSB_ERROR_TIMEOUT, 2}, false, kClaimBulkRelease},
    SendCase{"claim refused", LIBUSB_ERROR_BUSY, {0, -1}, false, {"claim 0"}}));

TEST_F(UsbTest, HeldClaimCoversSeveralTransfers)
{
    fakeUsb().devices = {printer()};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    usb.selected = 0;
    ASSERT_TRUE(usb.claimSelected());
    const unsigned char bytes[2] = {7, 8};
    // While claimSelected holds the interface, sendData neither claims nor releases it itself. The
    // second releaseSelected adds no second release.
    EXPECT_TRUE(usb.sendData(bytes, 2));
    EXPECT_TRUE(usb.sendData(bytes, 1));
    usb.releaseSelected();
    usb.releaseSelected();
    EXPECT_EQ(fakeUsb().devices[0].events,
              (std::vector<std::string>{"claim 0", "bulk", "bulk", "release 0"}));
    EXPECT_EQ(fakeUsb().devices[0].bulkData, (std::vector<std::string>{"\x07\x08", "\x07"}));
}

TEST_F(UsbTest, PrinterWithoutBulkOutIsNeverClaimed)
{
    FakeDevice d = printer();
    d.endpoints = {{0x81, LIBUSB_TRANSFER_TYPE_BULK}};
    fakeUsb().devices = {d};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    usb.selected = 0;
    const unsigned char byte = 0;
    // Without a bulk OUT endpoint, both calls fail before the device sees any claim.
    EXPECT_FALSE(usb.claimSelected());
    EXPECT_FALSE(usb.sendData(&byte, 1));
    EXPECT_TRUE(fakeUsb().devices[0].events.empty());
}

TEST_F(UsbTest, EnumerationReleasesHeldClaim)
{
    fakeUsb().devices = {printer()};
    Usb usb;
    ASSERT_EQ(usb.enumPrinters(), 1);
    usb.selected = 0;
    ASSERT_TRUE(usb.claimSelected());
    // Listing again with a claim held must release interface 0 before the old handle goes.
    usb.enumPrinters();
    EXPECT_EQ(fakeUsb().devices[0].events, (std::vector<std::string>{"claim 0", "release 0"}));
}

TEST_F(UsbTest, FailedInitLeavesNoContext)
{
    fakeUsb().initFails = true;
    fakeUsb().devices = {printer()};
    {
        Usb usb;
        EXPECT_EQ(usb.enumPrinters(), 0);
        usb.selected = 0;
        const unsigned char byte = 0;
        EXPECT_FALSE(usb.sendData(&byte, 1));
    }
    // After a failed init, no device list is asked for, libusb_exit is not called, and no call
    // gets a null context.
    EXPECT_EQ(fakeUsb().lists, 0);
    EXPECT_EQ(fakeUsb().exits, 0);
    EXPECT_FALSE(fakeUsb().nullContextUsed);
}

TEST_F(UsbTest, FailedOrEmptyDeviceListFindsNothing)
{
    Usb usb;
    EXPECT_EQ(usb.enumPrinters(), 0);
    EXPECT_EQ(fakeUsb().listFrees, 1);
    fakeUsb().listFails = true;
    // A failed list call leaves nothing to free, so the count stays at the one free from the empty
    // list.
    EXPECT_EQ(usb.enumPrinters(), 0);
    EXPECT_EQ(fakeUsb().listFrees, 1);
}

TEST_F(UsbTest, DestructionClosesHandlesAndEndsContext)
{
    fakeUsb().devices = {printer(firstAccepted(), 1), printer(firstAccepted(), 2)};
    {
        Usb usb;
        ASSERT_EQ(usb.enumPrinters(), 2);
    }
    EXPECT_EQ(fakeUsb().openHandles, 0);
    // Both handles are closed, and the context is ended exactly once.
    EXPECT_EQ(fakeUsb().exits, 1);
}

} // namespace
