#ifndef VENDORIDS_H
#define VENDORIDS_H

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The USB vendor IDs the tool was built to accept, in their order.
inline std::vector<uint16_t> acceptedVendorIds()
{
    std::vector<uint16_t> ids;
    for (const QString &id : QString::fromLatin1(TARVO_USB_VENDOR_IDS).split(QLatin1Char(',')))
        ids.push_back(uint16_t(id.toUInt(nullptr, 16)));
    return ids;
}

#endif
